#include "platform/linux/wayland/UnixSocketStream.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane::linux_desktop {

UnixSocketStream::UnixSocketStream(QObject* parent) : QObject(parent) {}

UnixSocketStream::~UnixSocketStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool UnixSocketStream::connectTo(const QString& path) {
    close();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A local socket either takes the connection at once or refuses it.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    if (peer_) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != *peer_) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    reader_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &UnixSocketStream::readAvailable);
    writer_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, this);
    writer_->setEnabled(false);
    connect(writer_, &QSocketNotifier::activated, this, &UnixSocketStream::writePending);
    return true;
}

void UnixSocketStream::write(const QByteArray& bytes) {
    if (fd_ < 0)
        return;
    pending_ += bytes;
    writePending();
}

void UnixSocketStream::writePending() {
    while (fd_ >= 0 && !pending_.isEmpty()) {
        const ssize_t written = ::send(fd_, pending_.constData(), size_t(pending_.size()), MSG_NOSIGNAL);
        if (written > 0) {
            pending_.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writer_->setEnabled(true);
            return;
        }
        fail();
        return;
    }
    if (writer_)
        writer_->setEnabled(false);
}

void UnixSocketStream::readAvailable() {
    char chunk[16 * 1024];
    bool any = false;
    while (fd_ >= 0) {
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got > 0) {
            received_.append(chunk, got);
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The peer is done: what it sent before closing is announced first.
        if (any)
            Q_EMIT arrived();
        fail();
        return;
    }
    if (any)
        Q_EMIT arrived();
}

void UnixSocketStream::fail() {
    if (fd_ < 0)
        return;
    close();
    Q_EMIT closed();
    if (retry_)
        retry_->start();
}

void UnixSocketStream::keepConnectedTo(QString path, int retryMs) {
    keptPath_ = std::move(path);
    if (!retry_) {
        retry_ = new QTimer(this);
        retry_->setSingleShot(true);
        connect(retry_, &QTimer::timeout, this, &UnixSocketStream::reconnect);
    }
    retry_->setInterval(retryMs);
    reconnect();
}

void UnixSocketStream::reconnect() {
    if (!connectTo(keptPath_)) {
        retry_->start();
        return;
    }
    received_.clear();
    Q_EMIT connected();
}

void UnixSocketStream::close() {
    // Closing may happen inside a notifier's own signal: the notifiers go once it returns.
    for (QSocketNotifier* notifier : {reader_, writer_}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    reader_ = nullptr;
    writer_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

} // namespace corvane::linux_desktop
