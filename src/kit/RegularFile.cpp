#include "kit/RegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::RegularFile {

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

    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::unexpected(fromErrno(errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(Error{Error::Reason::notRegularFile, u"It isn’t a regular file."_s});
    if (info.st_size > maxBytes)
        return std::unexpected(tooLarge(maxBytes));

    // Room for one byte more than the file had, to see whether it has grown since.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return std::unexpected(tooLarge(maxBytes));
            bytes.resize(qsizetype(std::min(filled * 2, maxBytes + 1)));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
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

} // namespace corvane::RegularFile
