#include "platform/linux/x11/X11Windows.h"

#include "platform/linux/x11/X11Session.h"

namespace corvane::linux_desktop {

bool X11Windows::canReadTitles() const { return x11_.isConnected(); }

std::optional<FrontWindow> X11Windows::frontWindow(qint64 pid) {
    if (!x11_.isConnected())
        return std::nullopt;
    std::optional<quint64> window;
    if (const auto active = x11_.activeWindow(); active && x11_.pid(*active) == pid)
        window = active;
    if (!window) {
        const auto windows = x11_.windows();
        if (!windows)
            return std::nullopt;
        for (const X11Session::Window& candidate : *windows) {
            if (candidate.pid == pid && candidate.onScreen) {
                window = candidate.id;
                break;
            }
        }
    }
    if (!window)
        return std::nullopt;
    auto title = x11_.title(*window);
    if (!title || title->isEmpty())
        return std::nullopt;
    return FrontWindow{pid, std::nullopt, std::move(*title)};
}

std::optional<FrontWindow> X11Windows::window(quint64 id, qint64 pid) const {
    return FrontWindow{pid, x11_.applicationID(id), x11_.title(id).value_or(QString())};
}

std::optional<FrontWindow> X11Windows::activeWindow() {
    if (!x11_.isConnected())
        return std::nullopt;
    const auto active = x11_.activeWindow();
    if (!active)
        return std::nullopt;
    const auto pid = x11_.pid(*active);
    if (!pid || *pid <= 0)
        return std::nullopt;
    if (*pid != ownPid_)
        return window(*active, *pid);
    // Corvane's prompt or Settings has the focus: the link came from where the user was
    // before, which the window manager raised last of the others.
    const auto windows = x11_.windows();
    if (!windows)
        return std::nullopt;
    for (const X11Session::Window& candidate : *windows)
        if (candidate.onScreen && candidate.pid > 0 && candidate.pid != ownPid_)
            return window(candidate.id, candidate.pid);
    return std::nullopt;
}

std::optional<FrontWindow> X11Windows::windowWithHandle(const QString& handle) {
    if (!x11_.isConnected() || !handle.startsWith(u"x11:"))
        return std::nullopt;
    bool isNumber = false;
    const quint64 window = handle.mid(4).toULongLong(&isNumber, 16);
    if (!isNumber || window == 0 || window > 0x1fffffff) // X ids are 29 bits
        return std::nullopt;
    const auto pid = x11_.pid(window);
    if (!pid || *pid <= 0)
        return std::nullopt;
    return FrontWindow{*pid, x11_.applicationID(window), x11_.title(window).value_or(QString())};
}

} // namespace corvane::linux_desktop
