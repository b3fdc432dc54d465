#pragma once

#include "platform/WindowServer.h"
#include "platform/linux/x11/X11Session.h"

namespace corvane::linux_desktop {

// The window manager's client list, front to back, keeping the windows that are on screen.
class X11WindowServer final : public WindowServer {
public:
    explicit X11WindowServer(X11Session& x11) : x11_(x11) {}

    std::optional<QList<OnScreenWindow>> onScreenWindows() override {
        const auto windows = x11_.windows();
        if (!windows)
            return std::nullopt;
        QList<OnScreenWindow> list;
        for (const X11Session::Window& window : *windows) {
            if (window.onScreen)
                list.append(OnScreenWindow{window.pid, qint64(window.id)});
        }
        return list;
    }

private:
    X11Session& x11_;
};

} // namespace corvane::linux_desktop
