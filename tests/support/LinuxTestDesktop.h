#pragma once

#include "ChromeProfiles.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "scripted/ScriptedWindows.h"
#include "scripted/SimApps.h"
#include "scripted/SimClock.h"
#include "scripted/SimFileSystem.h"
#include "scripted/SimInput.h"
#include "scripted/SimLog.h"
#include "scripted/SimLoginItem.h"
#include "scripted/SimStatusArea.h"

namespace corvane {

// The Linux desktop as a test scripts it: applications are desktop entries, titles are read as
// an X11 session reads them, keys are X key codes, and the words and defaults are the ones the
// Linux application ships with. No Safari, no Accessibility, no Dock. Build one per test and
// hand `platform()` to the code under test.
class LinuxTestDesktop {
public:
    inline static const QString chromeID = QStringLiteral("google-chrome.desktop");
    inline static const QString firefoxID = QStringLiteral("firefox.desktop");
    inline static const QString thunderbirdID = QStringLiteral("thunderbird.desktop");

    // `homePath` is where the user's files live (a temporary folder in tests); the
    // configuration folder ($XDG_CONFIG_HOME) is its ".config". `words` are the desktop's, by
    // default the ones every Linux desktop starts from.
    explicit LinuxTestDesktop(QString homePath = QString(),
                              DesktopConventions words = linux_desktop::LinuxPlatform::conventions);

    Platform& platform() { return platform_; }

    // Where a desktop entry is installed: the system's applications folder.
    static QString entryLocation(const QString& desktopID);
    // Where Chrome keeps its "Local State" for a user with this home.
    static QString chromeLocalState(const QString& home);

    // Shorthands for the usual set-up.
    void installChrome();
    // Chrome with the routing tests' usual profiles: two named "Work", told apart by their
    // accounts, and one "Home". Written by the test itself, as a failed write fails it.
    void installChromeWithThreeProfiles() {
        installChrome();
        writeChromeProfiles(chromeLocalState(files.homePath()), threeChromeProfiles());
    }
    void installFirefox();
    // Installs an application (unless it is) and starts it with its focused window titled
    // `title`, as the source of a link; gives its process id.
    qint64 startWithWindow(const QString& desktopID, const QString& name, const QString& title);

    // The words every Linux desktop starts from; platform().conventions are this one's.
    static constexpr const DesktopConventions& conventions = linux_desktop::LinuxPlatform::conventions;

    sim::SimClock clock;
    sim::SimLog log;
    sim::SimFileSystem files;
    // No proof of the user's wish is asked for: windows come forward when asked.
    WindowActivation windowActivation;
    sim::SimApps apps;
    sim::ScriptedWindows windows{[this] { return apps.frontmost(); }};
    sim::SimInput input;
    sim::SimLoginItem loginItem;
    sim::SimStatusArea statusArea;

private:
    DesktopConventions words_;
    Platform platform_;
};

} // namespace corvane
