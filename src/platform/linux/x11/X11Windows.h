#pragma once

#include "platform/Windows.h"

#include <QCoreApplication>

namespace corvane::linux_desktop {

class X11Session;

// Other applications' windows through the X window manager (EWMH): titles can be read
// whenever a display is reachable.
class X11Windows final : public Windows {
public:
    // `ownPid`: Corvane's own process, whose windows are never where a link came from.
    explicit X11Windows(X11Session& x11, qint64 ownPid = QCoreApplication::applicationPid())
        : x11_(x11), ownPid_(ownPid) {}

    bool canReadTitles() const override;
    bool canReadTitlesAskingUser() override { return canReadTitles(); }
    // The active window when the process owns it, else its frontmost window on screen.
    std::optional<FrontWindow> frontWindow(qint64 pid) override;
    // _NET_ACTIVE_WINDOW, with the pid it names; while that is Corvane's own (its prompt or
    // Settings), the frontmost window on screen that is not Corvane's, the one active before.
    std::optional<FrontWindow> activeWindow() override;
    std::optional<FrontWindow> windowWithHandle(const QString& handle) override;

private:
    std::optional<FrontWindow> window(quint64 id, qint64 pid) const;

    X11Session& x11_;
    qint64 ownPid_;
};

} // namespace corvane::linux_desktop
