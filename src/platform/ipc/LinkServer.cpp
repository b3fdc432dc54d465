#include "platform/ipc/LinkServer.h"

#include "handoff/HandoffMessage.h"
#include "handoff/LinkArguments.h"
#include "handoff/LinkSocketPath.h"
#include "handoff/ProcessChain.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// More connections than this wait in the socket's backlog until one closes, or until one that
// has sent nothing goes to make room.
constexpr int maxConnections = 64;
// A sender writes as soon as it is connected: one that has sent nothing for this long since it
// was accepted is idle, and goes when another connection needs its slot.
constexpr std::chrono::milliseconds idleGrace{100};
// Ids of messages taken lately: far more than any burst of clicks.
constexpr std::size_t rememberedIds = 1024;
// Accepting again after running out of descriptors: soon, then less often.
constexpr std::chrono::milliseconds firstRetry{50};
constexpr std::chrono::milliseconds lastRetry{2000};

// A lock file that can't be read yet may be one another instance has just made and is about to
// write: it gets this long before it counts as left half-made by a crash.
constexpr std::chrono::milliseconds lockWriteGrace{1000};
constexpr std::chrono::milliseconds lockRereadStep{10};

bool processRuns(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false; // no process has such a number; and kill() must not see a group or -1
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Who holds a lock file, as far as can be told.
enum class LockOwner {
    None,      // the file is gone: free to take
    Abandoned, // nobody: no running process of this machine is named in it
    MayRun,    // the process it names runs here, or it is young enough to be still being written
};

LockOwner ownerOf(const QLockFile& lock) {
    const auto waitedUntil = std::chrono::steady_clock::now() + lockWriteGrace;
    for (;;) {
        qint64 pid = 0;
        QString host;
        if (lock.getLockInfo(&pid, &host, nullptr))
            return (host.isEmpty() || host == QSysInfo::machineHostName()) && processRuns(pid)
                       ? LockOwner::MayRun
                       : LockOwner::Abandoned;
        const QFileInfo file(lock.fileName());
        if (!file.exists())
            return LockOwner::None;
        const qint64 age = file.lastModified().msecsTo(QDateTime::currentDateTimeUtc());
        if (std::abs(age) >= lockWriteGrace.count() ||
            std::chrono::steady_clock::now() >= waitedUntil)
            return LockOwner::Abandoned; // a crash or a power cut while it was made
        QThread::msleep(lockRereadStep.count());
    }
}

// Whether anything listens at `path` (or may: only a missing socket and a refused connection
// tell that nobody does). The connection is dropped at once, unsent.
bool someoneListens(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const auto address =
        handoff::socketAddress(std::string_view(name.constData(), std::size_t(name.size())));
    if (!address)
        return false; // nobody can listen there; listening will say why
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // can't tell: the lock is left alone
    const bool answered =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    const int error = errno;
    ::close(fd);
    return answered || (error != ENOENT && error != ECONNREFUSED);
}

} // namespace

QString LinkServer::parentWindowOf(qint64 pid) {
    // The sender's environment as it started: the client is alive, waiting for its answer.
    QFile file(u"/proc/%1/environ"_s.arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray environment = file.read(256 * 1024);
    static const QRegularExpression handle(u"^[a-z0-9]{1,16}:[0-9A-Za-z._-]{1,64}$"_s);
    for (const QByteArray& entry : environment.split('\0')) {
        if (!entry.startsWith("PARENT_WINDOW_ID="))
            continue;
        const QString value = QString::fromLatin1(entry.mid(17));
        return handle.match(value).hasMatch() ? value : QString();
    }
    return {};
}

namespace {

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

// One sender's connection: bytes gathered until a full message is there, then the next. The
// timer is the sender's deadline for a whole message, from the connection or the message before:
// a byte now and then never stretches it, so a sender that trickles holds its slot no longer
// than one that stops. It never counts this instance's own work: it stops while a message's
// links are handled (however long that takes), and when it runs out, what came meanwhile, unread
// while the instance was busy, is read first and, when some came, the sender is given the time
// again.
class LinkServer::Connection final : public QObject {
public:
    Connection(int fd, LinkServer* server, QString parentWindow)
        : QObject(server), fd_(fd), server_(server), parentWindow_(std::move(parentWindow)),
          acceptedAt_(std::chrono::steady_clock::now()),
          notifier_(fd, QSocketNotifier::Read, this) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // While the instance was busy (with another sender's links, say), this sender's
            // bytes may have waited unread: only one that sent nothing is silent.
            if (!answer_.empty()) {
                server_->log_.error(u"Dropped a connection that did not take its answer in time"_s);
                return close();
            }
            if (readAvailable() || fd_ < 0) {
                if (fd_ >= 0 && !timer_.isActive())
                    timer_.start(server_->readTimeout_);
                return;
            }
            server_->log_.error(u"Dropped a connection that sent no full message in time"_s);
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

    std::chrono::steady_clock::time_point acceptedAt() const { return acceptedAt_; }

    enum class Idle { spoke, closed, dropped };
    // Closes the connection if its sender has sent nothing. Bytes that waited unread while the
    // instance was busy count: such a sender is served, and one that hung up is simply gone.
    Idle dropIfSilent() {
        readAvailable();
        if (fd_ < 0)
            return Idle::closed;
        if (!silent_)
            return Idle::spoke;
        close();
        return Idle::dropped;
    }

private:
    // Reads what the socket holds, handling each full message; whether any byte came.
    bool readAvailable() {
        char chunk[64 * 1024];
        bool came = false;
        while (fd_ >= 0) {
            const ssize_t length = ::read(fd_, chunk, sizeof chunk);
            if (length > 0) {
                came = true;
                if (silent_) {
                    silent_ = false;
                    server_->connectionSpoke(this);
                }
                buffer_.append(chunk, std::size_t(length));
                takeMessages();
            } else if (length < 0 && errno == EINTR) {
                continue;
            } else if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                close(); // the sender is done; a half message goes with it
            }
        }
        return came;
    }

    void takeMessages() {
        while (fd_ >= 0 && answer_.empty() && buffer_.size() >= handoff::headerBytes) {
            const auto header = handoff::readMessageHeader(buffer_);
            if (!header)
                return refuse(header.error());
            const std::size_t length = header->bodyBytes;
            if (buffer_.size() < handoff::headerBytes + length)
                return; // the rest is on its way
            if (header->kind == handoff::MessageKind::Settings)
                return takeSettings(std::string_view(buffer_).substr(handoff::headerBytes, length));
            auto message = handoff::decodeBody(std::string_view(buffer_).substr(handoff::headerBytes, length));
            if (!message)
                return refuse(message.error());
            buffer_.erase(0, handoff::headerBytes + length);
            // Journaled, then acknowledged: the sender may go, and the links outlive this
            // instance until they are handled.
            const auto taken = server_->take(*message);
            if (taken && taken->refused) {
                server_->log_.error(u"Refused %{public}s links: as many as Corvane keeps are already "
                                    u"waiting to be opened"_s,
                                    {LogArgument::publicText(QString::number(taken->links.size()))});
                return close();
            }
            const std::string ack = handoff::encodeAck(message->id);
            (void)::send(fd_, ack.data(), ack.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // Handling the links is this instance's time, not the sender's silence.
            timer_.stop();
            if (taken)
                server_->deliver(*message, *taken, parentWindow_);
            if (fd_ >= 0)
                timer_.start(server_->readTimeout_);
        }
    }

    // Settings are the connection's one message: answered, then the connection closes.
    void takeSettings(std::string_view body) {
        const auto message = handoff::decodeSettingsBody(body);
        if (!message)
            return refuse(message.error());
        if (!server_->settingsHandler_) {
            server_->log_.error(u"Refused settings handed over: this instance takes none"_s);
            return close();
        }
        timer_.stop();
        notifier_.setEnabled(false);
        const SettingsAnswer answer = server_->settingsHandler_(
            {QByteArray(message->settings.data(), qsizetype(message->settings.size())), message->replace,
             message->step == handoff::ImportStep::Apply});
        std::string text = answer.text.toStdString();
        // A list of changes too long to send is cut at a line.
        constexpr std::size_t room = handoff::maxAnswerBodyBytes - 24;
        if (text.size() > room) {
            std::size_t cut = text.rfind('\n', room - 4);
            // One line longer than all the room: cut inside it, at a whole character.
            if (cut == std::string::npos)
                for (cut = room - 4; cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; --cut) {
                }
            text.erase(cut).append("\n…");
        }
        buffer_.clear();
        answer_ = handoff::encodeSettingsAnswer({message->id, answer.done, std::move(text)});
        sendAnswer();
    }

    // Sends what is left of the answer as the sender takes it, then closes. A sender that stops
    // reading is dropped when its time runs out, as one that stops writing is.
    void sendAnswer() {
        while (fd_ >= 0 && !answer_.empty()) {
            const ssize_t sent = ::send(fd_, answer_.data(), answer_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                answer_.erase(0, std::size_t(sent));
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!writable_) {
                    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
                    connect(writable_.get(), &QSocketNotifier::activated, this, [this] { sendAnswer(); });
                }
                writable_->setEnabled(true);
                if (!timer_.isActive())
                    timer_.start(server_->readTimeout_);
                return;
            } else {
                break;
            }
        }
        close();
    }

    void refuse(handoff::WireError error) {
        server_->log_.error(u"Refused links sent in %{public}s"_s,
                   {LogArgument::publicText(QString::fromLatin1(describe(error)))});
        close();
    }

    void close() {
        if (fd_ < 0)
            return;
        notifier_.setEnabled(false);
        if (writable_)
            writable_->setEnabled(false);
        timer_.stop();
        ::close(fd_);
        fd_ = -1;
        server_->connectionClosed(this);
        deleteLater();
    }

    int fd_;
    LinkServer* server_;
    QString parentWindow_; // the sender's PARENT_WINDOW_ID, where it had one
    std::chrono::steady_clock::time_point acceptedAt_;
    bool silent_ = true; // no byte came yet
    QSocketNotifier notifier_;
    QTimer timer_;
    std::string buffer_;
    std::string answer_; // what is left to send of a settings answer
    std::unique_ptr<QSocketNotifier> writable_;
};

LinkServer::LinkServer(QString socketPath, Log& log, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), log_(log, u"Links"_s),
      retry_(new QTimer(this)), roomWait_(new QTimer(this)) {
    roomWait_->setSingleShot(true);
    connect(roomWait_, &QTimer::timeout, this, &LinkServer::acceptPending);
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
    if (!lock_->tryLock(0) &&
        !(lock_->error() == QLockFile::LockFailedError && takeOverAbandonedLock())) {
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

// QLockFile takes over a lock only when it names a process of this machine that is gone. A crash
// or a power cut between making the lock file and writing it leaves it empty, and a renamed
// machine leaves a lock of another host: no process is named, so the lock would hold forever.
// Such a lock is taken over when nobody listens at the socket. A lock naming a live process is
// never taken, even before its instance listens; one still being written is waited for; and one
// whose instance is alive is flock()ed by it (QLockFile's own guard), which keeps
// removeStaleLockFile() off it.
bool LinkServer::takeOverAbandonedLock() {
    if (ownerOf(*lock_) == LockOwner::MayRun || someoneListens(socketPath_))
        return false;
    // One instance at a time takes over, and holds this until its own lock is written, so no other
    // can see that lock half-made and take it away in turn. QLockFile removes a dead process's
    // lock only while holding the same, so what is seen abandoned here stays that very file.
    QLockFile takingOver(lock_->fileName() + u".rmlock"_s);
    if (!takingOver.tryLock(0))
        return false;
    switch (ownerOf(*lock_)) {
    case LockOwner::MayRun:
        return false;
    case LockOwner::Abandoned:
        lock_->removeStaleLockFile(); // refused while its instance runs: then tryLock fails too
        break;
    case LockOwner::None:
        break; // whoever makes it meanwhile is the one, and must not lose it to us
    }
    if (!lock_->tryLock(0))
        return false;
    log_.info(u"Took over a lock that no running instance holds"_s);
    return true;
}

bool LinkServer::startListening() {
    const QByteArray path = QFile::encodeName(socketPath_);
    const auto address =
        handoff::socketAddress(std::string_view(path.constData(), std::size_t(path.size())));
    if (!address) {
        error_ = u"the socket's path is too long: "_s + socketPath_;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = u"can't make a socket: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // We hold the lock, so nobody else listens here: a socket left behind can go.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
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
    // Level-triggered: what is left after a round is taken on the loop's next turn, so senders
    // already connected are read in between.
    for (int accepted = 0; listenFd_ >= 0 && accepted < maxConnections;) {
        if (connections_ >= maxConnections) {
            if (!connectionWaiting())
                break;
            if (!makeRoom())
                return waitForRoom();
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                retryDelay_ = {};
                if (droppedForRoom_ > 1)
                    log_.info(u"Dropped %{public}s connections that sent nothing to make room"_s,
                              {LogArgument::publicText(QString::number(droppedForRoom_))});
                droppedForRoom_ = 0;
                acceptNotifier_->setEnabled(true); // after a pause, wait for the next one
                return;
            }
            // Out of descriptors: one held by a connection that sends nothing is freed for the
            // one waiting. With none to free, or out of memory, the connection waits in the
            // backlog while we wait a little. Any other failure means the socket itself broke:
            // it is made again.
            const int error = errno;
            if (error == EMFILE || error == ENFILE) {
                if (makeRoom())
                    continue;
                if (!silent_.isEmpty())
                    return waitForRoom();
            }
            if (error != EMFILE && error != ENFILE && error != ENOBUFS && error != ENOMEM)
                closeListening();
            return pauseAccepting(std::strerror(error));
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::getuid()) {
            log_.error(u"Refused links from a process of another user"_s);
            ::close(fd);
            continue;
        }
        ++connections_;
        ++accepted;
        silent_.append(new Connection(fd, this, parentWindowOf(peer.pid)));
    }
    // Full, and nobody waits: the notifier says when someone comes, and room is made then. Full
    // of senders that all spoke: the rest wait until a connection closes.
    if (acceptNotifier_)
        acceptNotifier_->setEnabled(connections_ < maxConnections || !silent_.isEmpty());
}

bool LinkServer::connectionWaiting() const {
    pollfd listening{listenFd_, POLLIN, 0};
    return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN) != 0;
}

bool LinkServer::makeRoom() {
    const auto idleSince = std::chrono::steady_clock::now() - idleGrace;
    while (!silent_.isEmpty() && silent_.front()->acceptedAt() <= idleSince) {
        switch (silent_.front()->dropIfSilent()) {
        case Connection::Idle::spoke:
            continue; // it had sent after all, and left the list
        case Connection::Idle::dropped:
            if (droppedForRoom_++ == 0)
                log_.error(u"Dropped a connection that sent nothing to make room for another"_s);
            return true;
        case Connection::Idle::closed:
            return true;
        }
    }
    return false;
}

void LinkServer::waitForRoom() {
    if (acceptNotifier_)
        acceptNotifier_->setEnabled(false);
    if (silent_.isEmpty())
        return; // only a connection that closes makes room
    const auto due = silent_.front()->acceptedAt() + idleGrace - std::chrono::steady_clock::now();
    roomWait_->start(std::max(std::chrono::milliseconds(1),
                              std::chrono::ceil<std::chrono::milliseconds>(due)));
}

void LinkServer::pauseAccepting(const char* why) {
    if (acceptNotifier_)
        acceptNotifier_->setEnabled(false);
    if (retryDelay_ == std::chrono::milliseconds::zero())
        log_.error(u"Can’t take links for now (%{public}s); trying again shortly"_s,
                   {LogArgument::publicText(QString::fromLatin1(why))});
    retryDelay_ = std::clamp(retryDelay_ * 2, firstRetry, lastRetry);
    retry_->start(retryDelay_);
}

void LinkServer::connectionSpoke(Connection* connection) {
    silent_.removeOne(connection);
}

void LinkServer::connectionClosed(Connection* connection) {
    silent_.removeOne(connection);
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

std::optional<LinkServer::Taken> LinkServer::take(const handoff::HandoffMessage& message) {
    if (seenBefore(std::string(message.id.begin(), message.id.end())))
        return std::nullopt; // sent again after all: it was opened the first time
    Taken taken;
    // Bytes that are no UTF-8 would read as U+FFFD and change the link: they are encoded as a
    // browser encodes them instead.
    for (const std::string& link : message.links) {
        QString text = QString::fromStdString(handoff::percentEncodeInvalidUtf8(link));
        // Its sender was not told that the instance before took it, and that one's journal
        // opens it: once is enough.
        if (journal_ && journal_->claimLeftOver(text))
            taken.sentAgain = true;
        else
            taken.links.append(std::move(text));
    }
    if (journal_ && !taken.links.isEmpty()) {
        if (!journal_->hasRoomFor(taken.links)) {
            taken.refused = true;
            return taken;
        }
        taken.entries = journal_->keep(taken.links);
    }
    return taken;
}

void LinkServer::deliver(const handoff::HandoffMessage& message, const Taken& taken,
                         const QString& parentWindow) {
    const QList<qint64> chain = toList(message.senderChain);
    const QString token = QString::fromStdString(message.activationToken);
    // No links at all: the user started Corvane again, as one opens an app once more, or asked
    // for the prompt for the next link.
    if (message.askNext && message.links.empty())
        Q_EMIT nextLinkAskedFor();
    else if (taken.links.isEmpty() && !taken.sentAgain)
        Q_EMIT reopenRequested(token);
    for (qsizetype i = 0; i < taken.links.size(); ++i) {
        const std::optional<quint64> entry =
            taken.entries ? std::optional(taken.entries->at(i)) : std::nullopt;
        Q_EMIT linkReceived(IncomingLink{taken.links[i], chain, token, parentWindow, entry});
    }
}

} // namespace corvane
