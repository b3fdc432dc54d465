#include "platform/ipc/LinkServer.h"

#include "handoff/LinkSocketPath.h"
#include "platform/linux/ProcStat.h"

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

constexpr qint64 maxMessageBytes = 1 << 20; // far more than any batch of links
constexpr quint32 protocolVersion = 1;

// A message: version, payload length, then each link as its length and its UTF-8 bytes; all
// numbers are 32-bit big-endian. Every length is checked against what arrived, so a broken
// or hostile message can neither make us allocate wildly nor read past its end.
void appendNumber(QByteArray& out, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

quint32 numberAt(const QByteArray& in, qsizetype at) {
    const auto byte = [&](qsizetype i) { return quint32(quint8(in[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

QByteArray encode(const QStringList& links) {
    QByteArray payload;
    for (const QString& link : links) {
        const QByteArray utf8 = link.toUtf8();
        appendNumber(payload, quint32(utf8.size()));
        payload.append(utf8);
    }
    QByteArray message;
    appendNumber(message, protocolVersion);
    appendNumber(message, quint32(payload.size()));
    return message + payload;
}

std::optional<QStringList> decode(const QByteArray& payload) {
    QStringList links;
    qsizetype at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4)
            return std::nullopt;
        const quint32 length = numberAt(payload, at);
        at += 4;
        if (length > quint32(payload.size() - at))
            return std::nullopt;
        links.append(QString::fromUtf8(payload.constData() + at, qsizetype(length)));
        at += length;
    }
    return links;
}

struct PeerCredentials {
    qint64 pid = 0;
    uid_t uid = 0;
};

std::optional<PeerCredentials> credentialsOf(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid};
}

qint64 parentOf(qint64 pid) {
    const auto stat = linux_desktop::ProcStat::read(pid);
    return stat ? stat->parent : 0;
}

} // namespace


LinkServer::LinkServer(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

LinkServer::~LinkServer() {
    if (server_)
        server_->close();
}

QList<qint64> LinkServer::processChain(qint64 pid, int depth) {
    QList<qint64> chain;
    while (pid > 1 && chain.size() < depth && !chain.contains(pid)) {
        chain.append(pid);
        pid = parentOf(pid);
    }
    return chain;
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
    const auto peer = credentialsOf(*socket);
    if (!peer || peer->uid != ::getuid()) {
        qCWarning(lcLinks, "Refused links from a process of another user");
        socket->abort();
        return;
    }
    socket->setReadBufferSize(8 + maxMessageBytes);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, pid = peer->pid] {
        if (socket->bytesAvailable() < 8)
            return; // wait for the header
        const QByteArray header = socket->peek(8);
        const quint32 length = numberAt(header, 4);
        if (numberAt(header, 0) != protocolVersion || length > maxMessageBytes) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < 8 + qint64(length))
            return; // wait for the rest
        socket->read(8);
        const auto links = decode(socket->read(length));
        if (!links) {
            socket->abort();
            return;
        }
        // The process that handed the links over is a second Corvane; the app the user
        // clicked in is among its parents (read now, while that process still runs).
        const QList<qint64> chain = processChain(pid).mid(1);
        // Taken: the sender may go while the links are handled.
        socket->write("ok");
        socket->flush();
        socket->disconnectFromServer();
        // No links at all: the user started Corvane again, as one opens an app once more.
        if (links->isEmpty())
            Q_EMIT reopenRequested();
        for (const QString& link : *links)
            Q_EMIT linkReceived(IncomingLink{link, chain});
    });
}

bool LinkServer::forward(const QStringList& links, const QString& givenPath, int timeoutMs) {
    QString socketPath = givenPath;
    if (socketPath.isEmpty()) {
        const auto path = handoff::linkSocketPath(handoff::FolderUse::Find);
        if (!path)
            return false;
        socketPath = QString::fromStdString(*path);
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Nothing goes to a listener of another user, whatever the folder's state.
    const auto peer = credentialsOf(socket);
    if (!peer || peer->uid != ::getuid()) {
        qCWarning(lcLinks, "Links not handed over: the process listening at %s belongs to another user",
                  qUtf8Printable(socketPath));
        return false;
    }
    socket.write(encode(links));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The reply says the links were taken; without it the caller keeps them.
    while (socket.bytesAvailable() < 2)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.read(2) == "ok";
}

} // namespace corvane
