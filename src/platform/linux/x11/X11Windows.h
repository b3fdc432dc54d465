#pragma once

#include "platform/Windows.h"

namespace corvane::linux_desktop {

class X11Session;

// Other applications' windows through the X window manager (EWMH): titles can be read
// whenever a display is reachable.
class X11Windows final : public Windows {
public:
    explicit X11Windows(X11Session& x11) : x11_(x11) {}

    bool canReadTitles() const override;
    bool canReadTitlesAskingUser() override { return canReadTitles(); }
    // The active window when the process owns it, else its frontmost window on screen.
    std::optional<FrontWindow> frontWindow(qint64 pid) override;
    // _NET_ACTIVE_WINDOW, with the pid it names (_NET_WM_PID).
    std::optional<FrontWindow> activeWindow() override;
    std::optional<FrontWindow> windowWithHandle(const QString& handle) override;

private:
    X11Session& x11_;
};

} // namespace corvane::linux_desktop
