#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <optional>

class QSocketNotifier;
class QTimer;

namespace corvane::linux_desktop {

// A client's end of a local stream socket, driven by the event loop: what arrives is added to
// `received()` and announced, what is written goes out as the peer takes it. Compositors'
// sockets are local and answer at once, but a stalled peer never blocks the caller.
class UnixSocketStream final : public QObject {
    Q_OBJECT
public:
    explicit UnixSocketStream(QObject* parent = nullptr);
    ~UnixSocketStream() override;

    // False when nothing listens at `path` (or the path is too long for a socket address), or
    // when a peer is required (`requirePeer`) and the one listening is another user's.
    bool connectTo(const QString& path);
    // From now on a connection counts only when the process at the other end runs as `uid`
    // (the kernel's word for it, SO_PEERCRED): a socket in a folder others can write may be
    // anyone's.
    void requirePeer(uid_t uid) { peer_ = uid; }
    bool isOpen() const { return fd_ >= 0; }
    void write(const QByteArray& bytes);
    void close();

    // Stays connected to `path`: connects now and, while nothing listens there or once the
    // connection is gone, again every `retryMs` (a compositor that restarts in place comes back
    // at the same socket). `connected` tells each time it is, with nothing received yet.
    void keepConnectedTo(QString path, int retryMs = 5000);
    // Ends the connection as a failure (the peer spoke nonsense): told as `closed`, and made
    // again later where it is kept.
    void drop() { fail(); }

    QByteArray& received() { return received_; }

Q_SIGNALS:
    void connected();
    void arrived();
    // The peer closed its end or the connection failed; emitted once.
    void closed();

private:
    void readAvailable();
    void writePending();
    void fail();
    void reconnect();

    int fd_ = -1;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QByteArray received_;
    QByteArray pending_;
    QString keptPath_;
    QTimer* retry_ = nullptr;
    std::optional<uid_t> peer_;
};

} // namespace corvane::linux_desktop
