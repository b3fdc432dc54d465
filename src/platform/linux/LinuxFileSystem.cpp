#include "platform/linux/LinuxFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

std::expected<QByteArray, FileReadError> LinuxFileSystem::readAll(const QString& path) {
    // open(2) directly: the reason for a failure matters, and QFile does not keep errno.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        const QString description = QString::fromLocal8Bit(std::strerror(code));
        if (code == EACCES || code == EPERM)
            return std::unexpected(FileReadError{FileReadError::Reason::noPermission, description});
        if (code == ENOENT || code == ENOTDIR)
            return std::unexpected(FileReadError{FileReadError::Reason::notFound, description});
        return std::unexpected(FileReadError{FileReadError::Reason::other, description});
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(FileReadError{FileReadError::Reason::other, file.errorString()});
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(FileReadError{FileReadError::Reason::other, file.errorString()});
    return bytes;
}

QString LinuxFileSystem::homePath() const { return QDir::homePath(); }

} // namespace corvane::linux_desktop
