#pragma once

#include "platform/Windows.h"
#include "platform/linux/wayland/WindowTracker.h"

#include <QObject>

namespace corvane::linux_desktop {

// A compositor's windows as its reports leave them in a WindowTracker, answered from there
// without a round trip. A subclass brings the transport (a socket, D-Bus, a script in the
// compositor) and says when titles can be read and when the compositor went away.
class TrackedWindows : public QObject, public Windows {
    Q_OBJECT
public:
    bool canReadTitles() const override { return ready_; }
    // Nothing to ask the user where the compositor answers as it is.
    bool canReadTitlesAskingUser() override { return ready_; }
    std::optional<FrontWindow> frontWindow(qint64 pid) override { return tracker_.frontWindow(pid); }
    std::optional<FrontWindow> activeWindow() override { return tracker_.activeWindow(); }

Q_SIGNALS:
    // Titles can be read from now on: once, and again only after the compositor went away.
    void ready();

protected:
    explicit TrackedWindows(qint64 ownPid, QObject* parent = nullptr);

    WindowTracker& tracker() { return tracker_; }
    // The compositor answers: says so with ready() unless it was said already.
    void becameReady();
    // The compositor went away: titles can't be read, and nothing it told holds any more.
    void wentAway();

private:
    WindowTracker tracker_;
    bool ready_ = false;
};

} // namespace corvane::linux_desktop
