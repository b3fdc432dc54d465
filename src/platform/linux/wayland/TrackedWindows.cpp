#include "platform/linux/wayland/TrackedWindows.h"

#include <utility>

namespace corvane::linux_desktop {

TrackedWindows::TrackedWindows(qint64 ownPid, QObject* parent) : QObject(parent), tracker_(ownPid) {}

void TrackedWindows::becameReady() {
    if (!std::exchange(ready_, true))
        Q_EMIT ready();
}

void TrackedWindows::wentAway() {
    ready_ = false;
    tracker_.clear();
}

} // namespace corvane::linux_desktop
