#include "LinuxTestDesktop.h"

#include "platform/linux/LinuxInput.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

sim::SimAppsShape linuxShape() {
    using linux_desktop::LinuxWorkspace;
    return {
        .linuxDesktop = true,
        .configFolder = u".config"_s,
        .mainApplicationID = LinuxWorkspace::ownDesktopID,
        .mainApplicationLocation = LinuxTestDesktop::entryLocation(LinuxWorkspace::ownDesktopID),
        .notFound = {u"corvane.linux"_s, 2, u"The application can’t be found."_s},
        .refused = {u"corvane.linux"_s, 5, u"The change was refused."_s},
    };
}

} // namespace

LinuxTestDesktop::LinuxTestDesktop(QString homePath, DesktopConventions words)
    : files(homePath.isEmpty() ? QDir::homePath() : std::move(homePath)),
      apps(clock, [this] { return files.homePath(); }, linuxShape()),
      input(&linux_desktop::LinuxInput::keyPositionOfCode),
      words_(std::move(words)),
      // Windows show in the task bar by themselves: no presence to switch.
      platform_{windows, apps, apps, input, input, loginItem, log, clock, files, windowActivation, words_,
                nullptr, statusArea} {}

QString LinuxTestDesktop::entryLocation(const QString& desktopID) {
    return u"/usr/share/applications/"_s + desktopID;
}

QString LinuxTestDesktop::chromeLocalState(const QString& home) {
    return home + u"/.config/google-chrome/Local State"_s;
}

void LinuxTestDesktop::installChrome() {
    apps.install(sim::InstalledApp{chromeID, entryLocation(chromeID), u"Google Chrome"_s, QString(),
                                   std::chrono::milliseconds(0), std::nullopt});
}

void LinuxTestDesktop::installFirefox() {
    apps.install(sim::InstalledApp{firefoxID, entryLocation(firefoxID), u"Firefox"_s, QString(),
                                   std::chrono::milliseconds(0), std::nullopt});
}

qint64 LinuxTestDesktop::startWithWindow(const QString& desktopID, const QString& name, const QString& title) {
    if (!apps.installed(desktopID))
        apps.install(sim::InstalledApp{desktopID, entryLocation(desktopID), name, QString(),
                                       std::chrono::milliseconds(0), std::nullopt});
    const qint64 pid = apps.start(desktopID);
    windows.setFocusedWindow(pid, title);
    return pid;
}

} // namespace corvane
