#pragma once

#include "platform/LinkJournal.h"
#include "platform/Log.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QLockFile;
class QSocketNotifier;
class QTimer;

namespace corvane {

namespace handoff {
struct HandoffMessage;
}

// A link handed over by another process: the text as given, the processes it came through,
// nearest first (the process that started the sender, then its parent, and so on), so the
// receiver can find the application the user clicked in, and the desktop's activation token
// for bringing a window forward (empty when the desktop gave none).
struct IncomingLink {
    QString text;
    QList<qint64> senderChain;
    QString activationToken;
    // The window the link came from, where the desktop said ("x11:1e00003"): the sandbox
    // portal names the requesting app's window in the handler's PARENT_WINDOW_ID.
    QString parentWindow = {};
    // Its entry in the link journal, to be marked done once the link is handled; none without
    // a journal, or when it could not be kept.
    std::optional<quint64> journalEntry = {};
};

// One running Corvane per user: the first instance listens on a private local socket, later
// ones hand their links to it (handoff/HandoffClient, in the format of handoff/HandoffMessage.h)
// and exit. Only processes of the same user are listened to. The socket keeps listening
// through a shortage of file descriptors, and a connection whose message is not whole in time is
// dropped, however it trickles, so a sender that stops or crawls can't keep the instance from
// taking links. The time spent handling a message's links never counts as the sender's silence.
// Connections that have sent nothing hold no slot another sender needs: while every slot is
// taken (or every descriptor) and another connection waits, the oldest of them goes.
class LinkServer final : public QObject {
    Q_OBJECT
public:
    enum class Listen {
        Listening,
        AnotherInstance, // another instance holds the lock (it may still be starting)
        Failed,          // see errorString()
    };

    // `socketPath` empty: the user's own (handoff/LinkSocketPath), its folder made if need be.
    // What it refuses or can't do is written to `log`.
    LinkServer(QString socketPath, Log& log, QObject* parent = nullptr);
    ~LinkServer() override;

    Listen listen();
    QString errorString() const { return error_; }
    // How long a sender may take to send a message whole, from the connection or the message
    // before (the time this instance spends on links not counted); 5 s unless set.
    void setReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }
    // Where the links of a message are kept before it is acknowledged; none unless set.
    void setJournal(LinkJournal* journal) { journal_ = journal; }

    // Settings handed over by `corvane --import-settings`, and what the instance answers.
    struct SettingsRequest {
        QByteArray settings; // as exported
        bool replace = false;
        bool apply = false; // else only what it would change is asked
    };
    struct SettingsAnswer {
        bool done = false;
        QString text; // the changes, a line each, for a preview; why not, when not done
    };
    using SettingsHandler = std::function<SettingsAnswer(const SettingsRequest&)>;
    // Without one, settings handed over are refused (the connection closed unanswered).
    void setSettingsHandler(SettingsHandler handler) { settingsHandler_ = std::move(handler); }

    // The pids from `pid` up through its parents (at most `depth` of them).
    static QList<qint64> processChain(qint64 pid, int depth = 12);
    // The chain of the process that started this one: where links given on our own command
    // line came from.
    static QList<qint64> launcherChain();
    // The window handle in the environment a process started with (PARENT_WINDOW_ID); empty
    // when it has none or one of no known shape.
    static QString parentWindowOf(qint64 pid);

Q_SIGNALS:
    void linkReceived(const IncomingLink& link);
    // Another Corvane was started without links while this one runs.
    void reopenRequested(const QString& activationToken);
    // `corvane --ask-next`: the next link to arrive gets the prompt.
    void nextLinkAskedFor();

private:
    class Connection;

    // Takes over a lock that no running instance can own; whether this one now holds it.
    bool takeOverAbandonedLock();
    bool startListening();
    void closeListening();
    void acceptPending();
    void pauseAccepting(const char* why);
    // Whether a connection waits to be accepted.
    bool connectionWaiting() const;
    // Drops the oldest connection that has sent nothing since it was accepted at least
    // `idleGrace` ago; whether a slot is free now.
    bool makeRoom();
    // Accepts again once the oldest connection that has sent nothing can be dropped.
    void waitForRoom();
    void connectionSpoke(Connection* connection);
    void connectionClosed(Connection* connection);
    // Takes a message that was not taken before: its links are journaled, and told once it
    // has been acknowledged (`deliver`). Nothing to tell when it was taken before.
    struct Taken {
        QStringList links;
        std::optional<QList<quint64>> entries;
        // The journal has no room for them: refused whole, never acknowledged.
        bool refused = false;
        // Links left by an earlier instance, sent again, were left out.
        bool sentAgain = false;
    };
    std::optional<Taken> take(const handoff::HandoffMessage& message);
    void deliver(const handoff::HandoffMessage& message, const Taken& taken,
                 const QString& parentWindow);
    // Whether a message with this id was taken lately; remembers it if not.
    bool seenBefore(const std::string& id);

    QString socketPath_;
    Logger log_;
    QString error_;
    std::chrono::milliseconds readTimeout_{5000};
    LinkJournal* journal_ = nullptr;
    SettingsHandler settingsHandler_;
    std::unique_ptr<QLockFile> lock_; // held while this instance is the one
    int listenFd_ = -1;
    QSocketNotifier* acceptNotifier_ = nullptr;
    QTimer* retry_ = nullptr;
    std::chrono::milliseconds retryDelay_{0};
    int connections_ = 0;
    // Connections that have sent nothing yet, oldest first.
    QList<Connection*> silent_;
    QTimer* roomWait_ = nullptr;
    int droppedForRoom_ = 0; // since the backlog was last empty
    std::set<std::string> recentIds_;
    std::deque<std::string> recentOrder_;
};

} // namespace corvane
