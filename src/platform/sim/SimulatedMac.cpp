#include "platform/sim/SimulatedMac.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace corvane::sim {

const DesktopConventions SimulatedMac::conventions{
    .enablesEveryInstalledBrowser = false,
    .optionKeyName = u"⌥"_s,
    .accessDeniedFormat =
        u"macOS doesn’t let Corvane read %1’s profiles. Click Allow Access, then click Allow."_s,
    .noBrowserInstalled = u"Neither Safari nor Google Chrome is installed."_s,
    .grantsFolderAccessByChoosing = true,
    .profilesFooter =
        u"The prompt lists the ticked profiles of each browser that is on. A new profile is ticked. Safari must be running to show its profiles, and it needs Accessibility access. When macOS protects Chrome’s profiles, click Allow Access one time."_s,
    .accessibilityTitle = u"Accessibility access"_s,
    .accessibilityDescription =
        u"Corvane needs it to read the title of the window that a link comes from, and Safari’s profiles."_s,
    .accessibilitySettingsURL =
        u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s,
    .titlesUnreadable = {},
};

SimulatedMac::SimulatedMac(QString homePath)
    : files(homePath.isEmpty() ? QDir::homePath() : std::move(homePath)),
      platform_{accessibility, appleScript, apps, apps, windowServer, input, input, loginItem,
                log, clock, files, conventions, activation} {}

void SimulatedMac::installSafari(std::optional<std::chrono::nanoseconds> launchTime) {
    apps.install(InstalledApp{SimSafari::bundleID, safariLocation, u"Safari"_s, QString(),
                              launchTime, std::nullopt});
}

void SimulatedMac::installChrome() {
    // Unlike Safari's, this launch time is fixed at zero.
    apps.install(InstalledApp{u"com.google.Chrome"_s, chromeLocation, u"Google Chrome"_s,
                              QString(), std::chrono::milliseconds(0), std::nullopt});
}

} // namespace corvane::sim
