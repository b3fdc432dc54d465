#pragma once

#include "ChromeProfiles.h"
#include "sim/SimulatedMac.h"

namespace corvane {

// Where the simulated Mac's Chrome keeps its "Local State" under `home`.
inline QString simChromeLocalState(const QString& home) {
    using namespace Qt::StringLiterals;
    return home + u"/Library/Application Support/Google/Chrome/Local State"_s;
}

inline void writeSimChromeProfiles(const QString& home, const QList<SimChromeProfile>& profiles) {
    writeChromeProfiles(simChromeLocalState(home), profiles);
}

// The usual Chrome of the routing tests, installed on the simulated Mac.
inline void installSimChromeWithThreeProfiles(sim::SimulatedMac& mac, const QString& home) {
    mac.installChrome();
    writeSimChromeProfiles(home, threeChromeProfiles());
}

} // namespace corvane
