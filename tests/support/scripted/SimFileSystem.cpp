#include "scripted/SimFileSystem.h"

#include "platform/SqliteTable.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace corvane::sim {

namespace {

const FileReadError refused{FileReadError::Reason::noPermission,
                            u"You don’t have permission to read it."_s};

} // namespace

std::expected<QByteArray, FileReadError> SimFileSystem::readAll(const QString& path) {
    if (protected_.contains(QDir::cleanPath(path)))
        return std::unexpected(refused);
    QFile file(path);
    if (!file.exists())
        return std::unexpected(FileReadError{FileReadError::Reason::notFound, file.errorString()});
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(FileReadError{FileReadError::Reason::other, file.errorString()});
    return file.readAll();
}

std::expected<QList<TableRow>, FileReadError>
SimFileSystem::readTable(const QString& path, const QString& table, const QStringList& columns) {
    if (protected_.contains(QDir::cleanPath(path)))
        return std::unexpected(refused);
    return SqliteTable::read(path, table, columns);
}

} // namespace corvane::sim
