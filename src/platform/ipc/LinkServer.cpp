#include "platform/ipc/LinkServer.h"

#include "handoff/HandoffMessage.h"
#include "handoff/LinkSocketPath.h"
#include "handoff/ProcessChain.h"

#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLinks, "corvane.links")

namespace corvane {

namespace {

// More connections than this wait in the socket's backlog until one closes.
constexpr int maxConnections = 64;
// Ids of messages taken lately: far more than any burst of clicks.
constexpr std::size_t rememberedIds = 1024;
// Accepting again after running out of descriptors: soon, then less often.
constexpr std::chrono::milliseconds firstRetry{50};
constexpr std::chrono::milliseconds lastRetry{2000};

QList<qint64> toList(const std::vector<std::int64_t>& pids) {
    return QList<qint64>(pids.begin(), pids.end());
}

const char* describe(handoff::WireError error) {
    switch (error) {
    case handoff::WireError::UnknownVersion:
        return "an unknown format";
    case handoff::WireError::TooLong:
        return "a message over the size limit";
    case handoff::WireError::Malformed:
        break;
    }
    return "a malformed message";
}

} // namespace

// One sender's connection: bytes gathered until a full message is there, then the next.
class LinkServer::Connection final : public QObject {
public:
    Connection(int fd, LinkServer* server)
        : QObject(server), fd_(fd), server_(server), notifier_(fd, QSocketNotifier::Read, this) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            qCWarning(lcLinks, "Dropped a connection that sent no full message in time");
            close();
        });
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readAvailable(); });
        timer_.start(server_->readTimeout_);
    }
    ~Connection() override {
        notifier_.setEnabled(false);
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    void readAvailable() {
        char chunk[64 * 1024];
        while (fd_ >= 0) {
            const ssize_t length = ::read(fd_, chunk, sizeof chunk);
            if (length > 0) {
                buffer_.append(chunk, std::size_t(length));
                takeMessages();
            } else if (length < 0 && errno == EINTR) {
                continue;
            } else if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else {
                close(); // the sender is done; a half message goes with it
            }
        }
    }

    void takeMessages() {
        while (fd_ >= 0 && buffer_.size() >= handoff::headerBytes) {
            const auto length = handoff::readHeader(buffer_);
            if (!length)
                return refuse(length.error());
            if (buffer_.size() < handoff::headerBytes + *length)
                return; // the rest is on its way
            auto message = handoff::decodeBody(
                std::string_view(buffer_).substr(handoff::headerBytes, *length));
            if (!message)
                return refuse(message.error());
            buffer_.erase(0, handoff::headerBytes + *length);
            // Taken: the sender may go while the links are handled.
            const std::string ack = handoff::encodeAck(message->id);
            (void)::send(fd_, ack.data(), ack.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            timer_.start(server_->readTimeout_);
            server_->deliver(*message);
        }
    }

    void refuse(handoff::WireError error) {
        qCWarning(lcLinks, "Refused links sent in %s", describe(error));
        close();
    }

    void close() {
        if (fd_ < 0)
            return;
        notifier_.setEnabled(false);
        timer_.stop();
        ::close(fd_);
        fd_ = -1;
        server_->connectionClosed();
        deleteLater();
    }

    int fd_;
    LinkServer* server_;
    QSocketNotifier notifier_;
    QTimer timer_;
    std::string buffer_;
};

LinkServer::LinkServer(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), retry_(new QTimer(this)) {
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] {
        if (listenFd_ < 0 && !startListening())
            return pauseAccepting(qUtf8Printable(error_));
        acceptPending();
    });
}

LinkServer::~LinkServer() {
    if (listenFd_ >= 0) {
        closeListening();
        ::unlink(QFile::encodeName(socketPath_).constData());
    }
}

QList<qint64> LinkServer::processChain(qint64 pid, int depth) {
    return toList(handoff::processChain(pid, depth));
}

QList<qint64> LinkServer::launcherChain() {
    return processChain(::getppid());
}

LinkServer::Listen LinkServer::listen() {
    if (socketPath_.isEmpty()) {
        const auto path = handoff::linkSocketPath(handoff::FolderUse::Create);
        if (!path) {
            error_ = QString::fromStdString(path.error());
            return Listen::Failed;
        }
        socketPath_ = QString::fromStdString(*path);
    }
    // The lock decides which of two instances started together is the one; a lock left by a
    // crashed instance counts as free.
    lock_ = std::make_unique<QLockFile>(socketPath_ + u".lock"_s);
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const bool taken = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        if (taken)
            return Listen::AnotherInstance;
        error_ = socketPath_ + u".lock can't be made"_s;
        return Listen::Failed;
    }
    if (!startListening()) {
        lock_.reset();
        return Listen::Failed;
    }
    return Listen::Listening;
}

bool LinkServer::startListening() {
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path) {
        error_ = u"the socket's path is too long: "_s + socketPath_;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = u"can't make a socket: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // We hold the lock, so nobody else listens here: a socket left behind can go.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        error_ = u"can't listen on "_s + socketPath_ + u": "_s +
                 QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &LinkServer::acceptPending);
    return true;
}

void LinkServer::closeListening() {
    acceptNotifier_->setEnabled(false);
    acceptNotifier_->deleteLater(); // we may be inside its signal
    acceptNotifier_ = nullptr;
    ::close(listenFd_);
    listenFd_ = -1;
}

void LinkServer::acceptPending() {
    while (listenFd_ >= 0 && connections_ < maxConnections) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                retryDelay_ = {};
                acceptNotifier_->setEnabled(true); // after a pause, wait for the next one
                return;
            }
            // Out of descriptors or memory: the connection waits in the backlog while we wait
            // a little. Any other failure means the socket itself broke: it is made again.
            const int error = errno;
            if (error != EMFILE && error != ENFILE && error != ENOBUFS && error != ENOMEM)
                closeListening();
            return pauseAccepting(std::strerror(error));
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::getuid()) {
            qCWarning(lcLinks, "Refused links from a process of another user");
            ::close(fd);
            continue;
        }
        ++connections_;
        new Connection(fd, this);
    }
    if (acceptNotifier_)
        acceptNotifier_->setEnabled(false); // full: the rest wait until a connection closes
}

void LinkServer::pauseAccepting(const char* why) {
    if (acceptNotifier_)
        acceptNotifier_->setEnabled(false);
    if (retryDelay_ == std::chrono::milliseconds::zero())
        qCWarning(lcLinks, "Can't take links for now (%s); trying again shortly", why);
    retryDelay_ = std::clamp(retryDelay_ * 2, firstRetry, lastRetry);
    retry_->start(retryDelay_);
}

void LinkServer::connectionClosed() {
    --connections_;
    if (acceptNotifier_ && !retry_->isActive())
        acceptNotifier_->setEnabled(true);
}

bool LinkServer::seenBefore(const std::string& id) {
    if (!recentIds_.insert(id).second)
        return true;
    recentOrder_.push_back(id);
    if (recentOrder_.size() > rememberedIds) {
        recentIds_.erase(recentOrder_.front());
        recentOrder_.pop_front();
    }
    return false;
}

void LinkServer::deliver(const handoff::HandoffMessage& message) {
    if (seenBefore(std::string(message.id.begin(), message.id.end())))
        return; // sent again after all: it was opened the first time
    const QList<qint64> chain = toList(message.senderChain);
    const QString token = QString::fromStdString(message.activationToken);
    // No links at all: the user started Corvane again, as one opens an app once more.
    if (message.links.empty())
        Q_EMIT reopenRequested(token);
    for (const std::string& link : message.links)
        Q_EMIT linkReceived(IncomingLink{QString::fromStdString(link), chain, token});
}

} // namespace corvane
