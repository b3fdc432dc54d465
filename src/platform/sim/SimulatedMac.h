#pragma once

#include "Platform.h"
#include "SimAccessibility.h"
#include "SimAppleScript.h"
#include "SimApps.h"
#include "SimClock.h"
#include "SimFileSystem.h"
#include "SimInput.h"
#include "SimLog.h"
#include "SimLoginItem.h"
#include "SimSafari.h"
#include "SimWindowServer.h"

namespace corvane::sim {

// A whole simulated Mac: build one per test, script it through its parts, and hand
// `platform()` to the code under test.
class SimulatedMac {
public:
    inline static const QString safariLocation = QStringLiteral("/Applications/Safari.app");
    inline static const QString chromeLocation = QStringLiteral("/Applications/Google Chrome.app");

    // `homePath` is where the simulated user's files live (a temporary folder in tests).
    explicit SimulatedMac(QString homePath = QString());

    Platform& platform() { return platform_; }

    // Shorthands for the usual set-up.
    void installSafari(std::optional<std::chrono::nanoseconds> launchTime = std::chrono::milliseconds(0));
    void installChrome();

    SimClock clock;
    SimLog log;
    SimAccessibility accessibility;
    SimApps apps{clock};
    SimSafari safari{apps, accessibility, clock};
    SimAppleScript appleScript{safari};
    SimWindowServer windowServer{safari};
    SimInput input;
    SimLoginItem loginItem;
    SimFileSystem files;

private:
    Platform platform_;
};

} // namespace corvane::sim
