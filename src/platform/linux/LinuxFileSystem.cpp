#include "platform/linux/LinuxFileSystem.h"

#include "platform/SqliteTable.h"
#include "platform/linux/RegularFile.h"

#include <QDir>

namespace corvane::linux_desktop {

std::expected<QByteArray, FileReadError> LinuxFileSystem::readAll(const QString& path) {
    // The kit's reader: regular files only, opened without blocking, up to the cap.
    auto bytes = RegularFile::read(path, maxFileSize);
    if (bytes)
        return std::move(*bytes);
    using Reason = RegularFile::Error::Reason;
    switch (bytes.error().reason) {
    case Reason::noPermission:
        return std::unexpected(FileReadError{FileReadError::Reason::noPermission, bytes.error().description});
    case Reason::notFound:
        return std::unexpected(FileReadError{FileReadError::Reason::notFound, bytes.error().description});
    default:
        return std::unexpected(FileReadError{FileReadError::Reason::other, bytes.error().description});
    }
}

std::expected<QList<TableRow>, FileReadError>
LinuxFileSystem::readTable(const QString& path, const QString& table, const QStringList& columns) {
    return SqliteTable::read(path, table, columns);
}

QString LinuxFileSystem::homePath() const { return QDir::homePath(); }

} // namespace corvane::linux_desktop
