#pragma once

#include "platform/linux/wayland/TrackedWindows.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>


namespace corvane::linux_desktop {

class UnixSocketStream;

// Hyprland's windows: its event socket says when the focus or a title changes, and its request
// socket then tells the active window (`j/activewindow`) and all windows (`j/clients`).
// Ready once the event socket is connected.
class HyprlandWindows final : public TrackedWindows {
    Q_OBJECT
public:
    HyprlandWindows(QString socketFolder, qint64 ownPid, QObject* parent = nullptr);
    ~HyprlandWindows() override;

    // The instance's folder of sockets: under $XDG_RUNTIME_DIR/hypr since Hyprland 0.40,
    // under /tmp/hypr before. None without a signature, or one that would leave the folder, or
    // where the folder in /tmp is there and isn't this user's own.
    static std::optional<QString> socketFolder(const QProcessEnvironment& environment);

private:
    void listen();
    void readEvents();
    void request(const QByteArray& command);
    void answered(const QByteArray& command, const QByteArray& reply);

    QString folder_;
    UnixSocketStream* events_;
    int requestsInFlight_ = 0;
};

} // namespace corvane::linux_desktop
