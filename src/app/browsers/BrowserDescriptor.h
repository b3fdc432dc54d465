#pragma once

#include "kit/BrowserProfile.h"
#include "platform/BrowserInstallation.h"

#include <QList>
#include <QString>

namespace corvane {

// Chrome's id, under which its profiles, rules and choices are stored.
inline const QString& chromeBrowserID = BrowserProfile::chromeBrowserID;

// What Corvane knows of one supported browser: who it is, how its profiles are read, and where
// it may be installed on each desktop. A browser of a known profile format is added by adding
// its descriptor.
struct BrowserDescriptor {
    enum class ProfileFormat {
        safariMenus,          // read from Safari's File menu, opened through its windows
        chromiumLocalState,   // read from "Local State", opened with --profile-directory
        firefoxProfilesIni,   // read from "profiles.ini", opened with -P
    };

    QString id;  // the Mac bundle id; also the browserID of every profile of the browser
    QString name;
    QString shortName;
    ProfileFormat format = ProfileFormat::chromiumLocalState;
    BrowserInstallations installations;
    // The switch that opens a link in a private window ("--incognito"); empty where a private
    // window can't be asked for on the command line.
    QString privateSwitch;
};

// Every supported browser, in the registry's order: Safari, Chrome, then the others.
const QList<BrowserDescriptor>& supportedBrowsers();
// The supported browser with this id, or null.
const BrowserDescriptor* supportedBrowser(const QString& id);

} // namespace corvane
