#pragma once

#include "platform/StatusArea.h"

namespace corvane::sim {

// The Mac's menu bar, a Linux panel's tray: there from the start; a test takes it away, or brings
// it late, as a panel that starts after the app does.
class SimStatusArea final : public StatusArea {
public:
    SimStatusArea() { setAvailable(true); }
    using StatusArea::setAvailable;
};

} // namespace corvane::sim
