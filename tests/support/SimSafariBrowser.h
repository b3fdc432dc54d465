#pragma once

#include "safari/SafariBrowser.h"
#include "sim/SimulatedMac.h"

namespace corvane {

// Safari for the registry of the simulated Mac; its menus are read in English only.
inline BrowserRegistry::BrowserMaker simSafari(sim::SimulatedMac& mac) {
    return safariBrowsers(mac.platform(), mac.automation(), [] { return QList<SafariMenuText>{}; });
}

} // namespace corvane
