#include "platform/linux/x11/X11DisplaySession.h"

#include <QGuiApplication>

namespace corvane::linux_desktop {

std::unique_ptr<X11DisplaySession> X11DisplaySession::connect() {
    auto x11 = std::make_unique<X11Session>();
    if (!x11->isConnected())
        return nullptr;
    return std::unique_ptr<X11DisplaySession>(new X11DisplaySession(std::move(x11)));
}

X11DisplaySession::X11DisplaySession(std::unique_ptr<X11Session> x11)
    : x11_(std::move(x11)), windows_(*x11_) {}

bool X11DisplaySession::activate(qint64 pid) {
    const auto windows = x11_->windows();
    if (!windows)
        return false;
    for (const X11Session::Window& window : *windows) {
        if (window.pid == pid)
            return x11_->activate(window.id);
    }
    return false;
}

std::optional<bool> X11DisplaySession::layoutIsLatin() const {
    // Beside XWayland the keyboard's state belongs to the Wayland compositor; ask X only when
    // Qt itself speaks X.
    if (qGuiApp && QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    return x11_->layoutIsLatin();
}

bool X11DisplaySession::windowsCanBeTranslucent() const {
    // Qt on Wayland (beside XWayland) or off screen composites by itself.
    if (qGuiApp && QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return x11_->hasCompositor();
}

std::optional<QString> X11DisplaySession::windowManagerName() const {
    return x11_->windowManagerName();
}

} // namespace corvane::linux_desktop
