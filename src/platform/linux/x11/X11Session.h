#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane::linux_desktop {

// The X display, when one is reachable, and the few EWMH reads the app needs: the managed
// windows with their owners and titles, the active window, and activating a window.
class X11Session {
public:
    struct Window {
        quint64 id = 0;
        qint64 pid = 0;  // 0 when the window does not say
        bool onScreen = false;  // mapped and not hidden (minimized or on no visible desktop)
    };

    // Opens the display named by $DISPLAY; isConnected() tells whether that worked.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool isConnected() const;
    // The managed windows, front to back.
    std::optional<QList<Window>> windows() const;
    std::optional<quint64> activeWindow() const;
    std::optional<QString> title(quint64 window) const;
    // The process that owns the window: the server's word (X-Resource) where it has one, as it
    // holds for sandboxed apps too; else the window's _NET_WM_PID.
    std::optional<qint64> pid(quint64 window) const;
    // The application the window says it belongs to: _GTK_APPLICATION_ID, else WM_CLASS's class.
    std::optional<QString> applicationID(quint64 window) const;
    // Asks the window manager to bring the window forward.
    bool activate(quint64 window) const;
    // The window manager's name as it announces itself (_NET_SUPPORTING_WM_CHECK).
    std::optional<QString> windowManagerName() const;
    // Whether a compositing manager runs (it owns the _NET_WM_CM_S<screen> selection).
    bool hasCompositor() const;
    // Whether a system tray of the XEmbed kind runs (it owns _NET_SYSTEM_TRAY_S<screen>).
    bool hasSystemTray() const;
    // Whether the active XKB group types a Latin letter on the key where "A" sits; none when
    // the keyboard can't be asked.
    std::optional<bool> layoutIsLatin() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::linux_desktop
