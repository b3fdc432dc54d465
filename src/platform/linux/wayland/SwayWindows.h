#pragma once

#include "platform/Windows.h"
#include "platform/linux/wayland/WindowTracker.h"

#include <QObject>
#include <QString>

namespace corvane::linux_desktop {

class UnixSocketStream;

// Sway's windows (and i3's) through its IPC socket: the tree once, then every focus, title
// and close event as it happens, so that a link's source is known without asking.
class SwayWindows final : public QObject, public Windows {
    Q_OBJECT
public:
    SwayWindows(QString socketPath, qint64 ownPid, QObject* parent = nullptr);
    ~SwayWindows() override;

    bool canReadTitles() const override { return connected_; }
    bool canReadTitlesAskingUser() override { return connected_; }
    std::optional<FrontWindow> frontWindow(qint64 pid) override { return tracker_.frontWindow(pid); }
    std::optional<FrontWindow> activeWindow() override { return tracker_.activeWindow(); }

    // The IPC message: the magic, the payload's length and its type in the machine's byte
    // order, then the payload.
    static QByteArray message(quint32 type, const QByteArray& payload);

Q_SIGNALS:
    // The tree was read: titles can be answered from now on.
    void ready();

private:
    void askForWindows();
    void readMessages();
    void disconnected();

    QString socketPath_;
    WindowTracker tracker_;
    UnixSocketStream* stream_;
    bool connected_ = false;
};

} // namespace corvane::linux_desktop
