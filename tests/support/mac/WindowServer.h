#pragma once

#include <QList>

#include <optional>

namespace corvane {

// One window that is on screen now, front to back in the window server's list.
struct OnScreenWindow {
    qint64 ownerPid = 0;
    qint64 windowNumber = 0;

    friend bool operator==(const OnScreenWindow&, const OnScreenWindow&) = default;
};

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The windows that are on screen (not minimized, not hidden, no desktop elements); none
    // when the window server gives no list.
    virtual std::optional<QList<OnScreenWindow>> onScreenWindows() = 0;
};

} // namespace corvane
