#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One way a browser can be installed: the application that is started, and the folder where
// that very installation keeps its data, so that a program is never paired with another
// installation's profiles.
struct BrowserInstallation {
    enum class Packaging { native, flatpak, snap };
    // Where `dataFolder` starts: the user's home, or the user's configuration folder
    // ($XDG_CONFIG_HOME on Linux).
    enum class Root { home, config };

    Packaging packaging = Packaging::native;
    QString appID;  // a bundle id on the Mac, a desktop entry id on Linux
    Root root = Root::home;
    QString dataFolder;  // relative to `root`; empty when the browser keeps no data we read

    friend bool operator==(const BrowserInstallation&, const BrowserInstallation&) = default;
};

// Where a browser may be installed on each desktop, most usual first. Each backend reads the
// list of its own desktop.
struct BrowserInstallations {
    QList<BrowserInstallation> mac;
    QList<BrowserInstallation> linuxDesktop;
};

// The installation of a browser found on this machine.
struct InstalledBrowser {
    BrowserInstallation::Packaging packaging = BrowserInstallation::Packaging::native;
    QString applicationLocation;
    QString dataFolder;  // absolute, ending in "/"; empty when the installation lists none

    friend bool operator==(const InstalledBrowser&, const InstalledBrowser&) = default;
};

// The installation found at an application location, its data folder placed under the given
// home and configuration folders.
inline InstalledBrowser placed(const BrowserInstallation& installation, QString applicationLocation,
                               const QString& home, const QString& config) {
    QString folder;
    if (!installation.dataFolder.isEmpty()) {
        folder = (installation.root == BrowserInstallation::Root::config ? config : home) +
                 QLatin1Char('/') + installation.dataFolder;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }
    return {installation.packaging, std::move(applicationLocation), std::move(folder)};
}

// The installation a machine has, among `installations` (most usual first): of those whose
// program `locate` finds, the first whose data folder exists, so a browser is paired with the
// profiles it really uses (Firefox's old or new folder, a Flatpak used instead of a package);
// the first found when none has its folder yet.
template <class Locate>
std::optional<InstalledBrowser> installedAmong(const QList<BrowserInstallation>& installations,
                                               Locate locate, const QString& home,
                                               const QString& config) {
    std::optional<InstalledBrowser> first;
    for (const BrowserInstallation& installation : installations) {
        const std::optional<QString> location = locate(installation.appID);
        if (!location)
            continue;
        InstalledBrowser found = placed(installation, *location, home, config);
        if (!found.dataFolder.isEmpty() && QFileInfo(found.dataFolder).isDir())
            return found;
        if (!first)
            first = std::move(found);
    }
    return first;
}

} // namespace corvane
