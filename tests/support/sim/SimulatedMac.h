#pragma once

#include "platform/Platform.h"
#include "mac/MacAutomation.h"
#include "mac/MacConventions.h"
#include "sim/DockIcon.h"
#include "sim/SimAccessibility.h"
#include "sim/SimActivation.h"
#include "sim/SimAppleScript.h"
#include "scripted/SimApps.h"
#include "scripted/SimClock.h"
#include "scripted/SimFileSystem.h"
#include "scripted/SimInput.h"
#include "scripted/SimLog.h"
#include "scripted/SimLoginItem.h"
#include "sim/SimSafari.h"
#include "scripted/SimStatusArea.h"
#include "sim/SimWindowServer.h"
#include "sim/SimWindows.h"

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
    // Safari's menus, windows and scripts, for the browsers that automate it.
    MacAutomation& automation() { return automation_; }

    // Shorthands for the usual set-up.
    void installSafari(std::optional<std::chrono::nanoseconds> launchTime = std::chrono::milliseconds(0));
    void installChrome();

    // How the Mac names things; Safari alone is on before the user chooses.
    static constexpr const DesktopConventions& conventions = macConventions;

    SimClock clock;
    SimLog log;
    SimFileSystem files;
    SimActivation activation;
    DockIcon dock{activation};
    // Windows on the Mac come forward when asked.
    WindowActivation windowActivation;
    SimAccessibility accessibility;
    SimWindows windows{accessibility, [this] { return apps.frontmost(); }};
    SimApps apps{clock, [this] { return files.homePath(); }};
    SimSafari safari{apps, accessibility, clock};
    SimAppleScript appleScript{safari};
    SimWindowServer windowServer{safari};
    SimInput input;
    SimLoginItem loginItem;
    SimStatusArea statusArea;

private:
    Platform platform_;
    MacAutomation automation_{accessibility, appleScript, windowServer};
};

} // namespace corvane::sim
