#include "platform/linux/RegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop::RegularFile {

namespace {

Error fromErrno(int code) {
    const QString description = QString::fromLocal8Bit(std::strerror(code));
    switch (code) {
    case EACCES:
    case EPERM:
        return {Error::Reason::noPermission, description};
    case ENOENT:
    case ENOTDIR:
        return {Error::Reason::notFound, description};
    default:
        return {Error::Reason::other, description};
    }
}

Error tooLarge(qint64 maxBytes) {
    return {Error::Reason::tooLarge,
            u"It is larger than %1 bytes, more than such a file ever needs."_s.arg(maxBytes)};
}

// The whole file from its start, as long as it is; more than `maxBytes` is refused.
std::expected<QByteArray, Error> readWhole(int fd, qint64 size, qint64 maxBytes) {
    // Room for one byte more than the file had, to see whether it has grown since.
    QByteArray bytes(qsizetype(size) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return std::unexpected(tooLarge(maxBytes));
            bytes.resize(qsizetype(std::min(filled * 2, maxBytes + 1)));
        }
        const ssize_t count =
            ::pread(fd, bytes.data() + filled, std::size_t(bytes.size() - filled), off_t(filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(fromErrno(errno));
        }
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > maxBytes)
        return std::unexpected(tooLarge(maxBytes));
    bytes.truncate(qsizetype(filled));
    return bytes;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

std::expected<QByteArray, Error> read(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(fromErrno(errno));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return std::unexpected(fromErrno(errno));
    if (!S_ISREG(before.st_mode))
        return std::unexpected(Error{Error::Reason::notRegularFile, u"It isn’t a regular file."_s});

    // A file truncated and written again while it is read would give the start of one version
    // and the rest of the next: a mixture that can look whole. So a read counts only when the
    // file's size and times did not move meanwhile; otherwise it is read again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (before.st_size > maxBytes)
            return std::unexpected(tooLarge(maxBytes));
        auto bytes = readWhole(fd, before.st_size, maxBytes);
        if (!bytes)
            return bytes;
        struct stat after {};
        if (::fstat(fd, &after) != 0)
            return std::unexpected(fromErrno(errno));
        if (after.st_size == before.st_size && sameTime(after.st_mtim, before.st_mtim) &&
            sameTime(after.st_ctim, before.st_ctim))
            return bytes;
        before = after;
    }
    return std::unexpected(Error{Error::Reason::other, u"It kept changing while it was read."_s});
}

} // namespace corvane::linux_desktop::RegularFile
