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
    // The socket's path: in the user's runtime folder, which only the user can enter.
    static QString defaultSocketPath();

    explicit LinkServer(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~LinkServer() override;

    // Starts listening; false when another instance is the one (it may still be starting),
    // or the socket cannot be made.
    bool listen();
    // Hands links to the instance that listens; false when none answered, so the caller
    // should handle them itself. An empty list asks the running instance to come forward.
    static bool forward(const QStringList& links, const QString& socketPath = defaultSocketPath(),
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
    std::unique_ptr<QLockFile> lock_; // held while this instance is the one
    QLocalServer* server_ = nullptr;
};

} // namespace corvane
