#include "platform/sim/SimFileSystem.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace corvane::sim {

std::expected<QByteArray, FileReadError> SimFileSystem::readAll(const QString& path) {
    if (protected_.contains(QDir::cleanPath(path)))
        return std::unexpected(FileReadError{FileReadError::Reason::noPermission,
                                             u"You don’t have permission to read it."_s});
    QFile file(path);
    if (!file.exists())
        return std::unexpected(FileReadError{FileReadError::Reason::notFound, file.errorString()});
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(FileReadError{FileReadError::Reason::other, file.errorString()});
    return file.readAll();
}

} // namespace corvane::sim
