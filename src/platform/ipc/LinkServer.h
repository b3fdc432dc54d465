#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace corvane {

// A link handed over by another process: the text as given, and the processes it came
// through, nearest first (the process that handed it over, then its parent, and so on), so
// the receiver can find the application the user clicked in.
struct IncomingLink {
    QString text;
    QList<qint64> senderChain;
};

// One running Corvane per user: the first instance listens on a private local socket, later
// ones hand their links to it and exit. Only processes of the same user are listened to.
class LinkServer final : public QObject {
    Q_OBJECT
public:
    enum class Listen {
        Listening,
        AnotherInstance, // another instance holds the lock (it may still be starting)
        Failed,          // see errorString()
    };

    // `socketPath` empty: the user's own (handoff/LinkSocketPath), its folder made if need be.
    explicit LinkServer(QString socketPath = {}, QObject* parent = nullptr);
    ~LinkServer() override;

    Listen listen();
    QString errorString() const { return error_; }

    // Hands links to the instance that listens; false when none answered, so the caller
    // should handle them itself. An empty list asks the running instance to come forward.
    // `socketPath` empty: the user's own. Nothing is sent to a process of another user.
    static bool forward(const QStringList& links, const QString& socketPath = {},
                        int timeoutMs = 3000);

    // The pids from `pid` up through its parents (at most `depth` of them).
    static QList<qint64> processChain(qint64 pid, int depth = 12);
    // The chain of the process that started this one: where links given on our own command
    // line came from.
    static QList<qint64> launcherChain();

Q_SIGNALS:
    void linkReceived(const IncomingLink& link);
    // Another Corvane was started without links while this one runs.
    void reopenRequested();

private:
    void accept(QLocalSocket* socket);

    QString socketPath_;
    QString error_;
    std::unique_ptr<QLockFile> lock_; // held while this instance is the one
    QLocalServer* server_ = nullptr;
};

} // namespace corvane
