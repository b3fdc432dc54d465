#include "platform/ipc/LinkServer.h"

#include "handoff/HandoffMessage.h"
#include "handoff/LinkSocketPath.h"
#include "handoff/ProcessChain.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLinks, "corvane.links")

namespace corvane {

namespace {

// Ids of messages taken lately: far more than any burst of clicks.
constexpr std::size_t rememberedIds = 1024;

QList<qint64> toList(const std::vector<std::int64_t>& pids) {
    return QList<qint64>(pids.begin(), pids.end());
}

std::optional<uid_t> peerUid(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace


LinkServer::LinkServer(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

LinkServer::~LinkServer() {
    if (server_)
        server_->close();
}

QList<qint64> LinkServer::processChain(qint64 pid, int depth) {
    return toList(handoff::processChain(pid, depth));
}

QList<qint64> LinkServer::launcherChain() { return processChain(::getppid()); }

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
    // Nobody else can be listening now: a socket left behind can go.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        error_ = u"can't listen on "_s + socketPath_ + u": "_s + server_->errorString();
        lock_.reset();
        return Listen::Failed;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            accept(socket);
    });
    return Listen::Listening;
}

void LinkServer::accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto peer = peerUid(*socket);
    if (!peer || *peer != ::getuid()) {
        qCWarning(lcLinks, "Refused links from a process of another user");
        socket->abort();
        return;
    }
    socket->setReadBufferSize(qint64(handoff::headerBytes + handoff::maxBodyBytes));
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->bytesAvailable() >= qint64(handoff::headerBytes)) {
            const auto length = handoff::readHeader(socket->peek(handoff::headerBytes).toStdString());
            if (!length) {
                qCWarning(lcLinks, "Refused a message in an unknown format or over the size limit");
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(handoff::headerBytes + *length))
                return; // the rest is on its way
            socket->read(handoff::headerBytes);
            const auto message = handoff::decodeBody(socket->read(qint64(*length)).toStdString());
            if (!message) {
                qCWarning(lcLinks, "Refused a malformed message");
                socket->abort();
                return;
            }
            // Taken: the sender may go while the links are handled.
            socket->write(QByteArray::fromStdString(handoff::encodeAck(message->id)));
            socket->flush();
            deliver(*message);
        }
    });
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
