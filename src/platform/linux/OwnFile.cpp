#include "platform/linux/OwnFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop::OwnFile {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why `path` can't be replaced, if it can't: only a regular file, or nothing yet, may be.
std::optional<QString> refusal(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(systemError(errno));
    if (S_ISLNK(status.st_mode))
        return u"It is a symbolic link, which Corvane doesn’t write through; remove the link, or "
               u"name the file it points to."_s;
    if (!S_ISREG(status.st_mode))
        return u"It is not a regular file."_s;
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

std::expected<void, QString> replace(const QString& path, const QByteArray& bytes, mode_t mode, Sync sync) {
    const QByteArray target = QFile::encodeName(path);
    if (auto why = refusal(target))
        return std::unexpected(*why);
    const QFileInfo info(path);
    // Hidden and beside the file, so the rename stays within one file system.
    QByteArray temporary = QFile::encodeName(info.absolutePath() + u"/."_s + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(systemError(errno));
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || (sync == Sync::yes && ::fsync(fd) != 0))
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno; // a file system that reports a failed write only now (NFS)
    if (error == 0) {
        // Looked at again just before: a link put there since is refused too. One put there
        // after this look is replaced by the rename, never written through.
        if (auto why = refusal(target)) {
            ::unlink(temporary.constData());
            return std::unexpected(*why);
        }
        if (::rename(temporary.constData(), target.constData()) == 0)
            return {};
        error = errno;
    }
    ::unlink(temporary.constData());
    return std::unexpected(systemError(error));
}

} // namespace corvane::linux_desktop::OwnFile
