#pragma once

#include "platform/Windows.h"
#include "platform/linux/wayland/WindowTracker.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <optional>


namespace corvane::linux_desktop {

class UnixSocketStream;

// Hyprland's windows: its event socket says when the focus or a title changes, and its request
// socket then tells the active window (`j/activewindow`) and all windows (`j/clients`).
class HyprlandWindows final : public QObject, public Windows {
    Q_OBJECT
public:
    HyprlandWindows(QString socketFolder, qint64 ownPid, QObject* parent = nullptr);
    ~HyprlandWindows() override;

    // The instance's folder of sockets: under $XDG_RUNTIME_DIR/hypr since Hyprland 0.40,
    // under /tmp/hypr before. None without a signature, or one that would leave the folder, or
    // where the folder in /tmp is there and isn't this user's own.
    static std::optional<QString> socketFolder(const QProcessEnvironment& environment);

    bool canReadTitles() const override { return listening_; }
    bool canReadTitlesAskingUser() override { return listening_; }
    std::optional<FrontWindow> frontWindow(qint64 pid) override { return tracker_.frontWindow(pid); }
    std::optional<FrontWindow> activeWindow() override { return tracker_.activeWindow(); }

Q_SIGNALS:
    // The windows were read after a change (or at the start).
    void updated();

private:
    void listen();
    void readEvents();
    void request(const QByteArray& command);
    void answered(const QByteArray& command, const QByteArray& reply);

    QString folder_;
    WindowTracker tracker_;
    UnixSocketStream* events_;
    bool listening_ = false;
    int requestsInFlight_ = 0;
};

} // namespace corvane::linux_desktop
