#include "app/browsers/BrowserDescriptor.h"

#include "kit/BrowserProfile.h"

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

using Packaging = BrowserInstallation::Packaging;
using Root = BrowserInstallation::Root;

BrowserDescriptor safari() {
    return {BrowserProfile::safariBrowserID, u"Safari"_s, u"Safari"_s,
            BrowserDescriptor::ProfileFormat::safariMenus,
            {.mac = {{Packaging::native, BrowserProfile::safariBrowserID, Root::home, {}}},
             .linuxDesktop = {}},
            {}};
}

BrowserDescriptor chrome() {
    return {chromeBrowserID, u"Google Chrome"_s, u"Chrome"_s,
            BrowserDescriptor::ProfileFormat::chromiumLocalState,
            {.mac = {{Packaging::native, chromeBrowserID, Root::home,
                      u"Library/Application Support/Google/Chrome"_s}},
             .linuxDesktop = {
                 {Packaging::native, u"google-chrome.desktop"_s, Root::config, u"google-chrome"_s},
                 {Packaging::native, u"google-chrome-stable.desktop"_s, Root::config, u"google-chrome"_s},
                 {Packaging::flatpak, u"com.google.Chrome.desktop"_s, Root::home,
                  u".var/app/com.google.Chrome/config/google-chrome"_s},
                 // The beta and dev channels keep profiles of their own; one of them is used
                 // only where stable Chrome is not installed.
                 {Packaging::native, u"google-chrome-beta.desktop"_s, Root::config,
                  u"google-chrome-beta"_s},
                 {Packaging::native, u"google-chrome-unstable.desktop"_s, Root::config,
                  u"google-chrome-unstable"_s},
             }},
            u"--incognito"_s};
}

BrowserDescriptor chromium() {
    const QString& id = BrowserProfile::chromiumBrowserID;
    return {id, u"Chromium"_s, u"Chromium"_s, BrowserDescriptor::ProfileFormat::chromiumLocalState,
            {.mac = {{Packaging::native, id, Root::home, u"Library/Application Support/Chromium"_s}},
             .linuxDesktop = {
                 {Packaging::native, u"chromium.desktop"_s, Root::config, u"chromium"_s},
                 {Packaging::native, u"chromium-browser.desktop"_s, Root::config, u"chromium"_s},
                 {Packaging::flatpak, u"org.chromium.Chromium.desktop"_s, Root::home,
                  u".var/app/org.chromium.Chromium/config/chromium"_s},
                 {Packaging::snap, u"chromium_chromium.desktop"_s, Root::home,
                  u"snap/chromium/common/chromium"_s},
             }},
            u"--incognito"_s};
}

// A browser of the Chromium family: a "Local State" and --profile-directory, like Chrome.
// Flatpaks keep their data under ~/.var/app/<app id>/config, Snaps under the snap's own home.
BrowserDescriptor chromiumFamily(const QString& id, const QString& name, const QString& shortName,
                                 const QString& macFolder, const QString& linuxFolder,
                                 const QString& nativeID, const QString& flatpakID,
                                 const QString& privateSwitch, const QString& snapName = {},
                                 const QString& snapEntry = {}) {
    QList<BrowserInstallation> linuxDesktop{
        {Packaging::native, nativeID, Root::config, linuxFolder},
        {Packaging::flatpak, flatpakID + u".desktop"_s, Root::home,
         u".var/app/"_s + flatpakID + u"/config/"_s + linuxFolder},
    };
    if (!snapName.isEmpty()) {
        linuxDesktop.append({Packaging::snap, snapName + u'_' + snapEntry + u".desktop"_s,
                             Root::home, u"snap/"_s + snapName + u"/current/.config/"_s + linuxFolder});
    }
    return {id, name, shortName, BrowserDescriptor::ProfileFormat::chromiumLocalState,
            {.mac = {{Packaging::native, id, Root::home, u"Library/Application Support/"_s + macFolder}},
             .linuxDesktop = linuxDesktop},
            privateSwitch};
}

BrowserDescriptor brave() {
    return chromiumFamily(BrowserProfile::braveBrowserID, u"Brave"_s, u"Brave"_s,
                          u"BraveSoftware/Brave-Browser"_s, u"BraveSoftware/Brave-Browser"_s,
                          u"brave-browser.desktop"_s, u"com.brave.Browser"_s, u"--incognito"_s, u"brave"_s,
                          u"brave"_s);
}

BrowserDescriptor edge() {
    return chromiumFamily(BrowserProfile::edgeBrowserID, u"Microsoft Edge"_s, u"Edge"_s,
                          u"Microsoft Edge"_s, u"microsoft-edge"_s, u"microsoft-edge.desktop"_s,
                          u"com.microsoft.Edge"_s, u"--inprivate"_s);
}

BrowserDescriptor vivaldi() {
    return chromiumFamily(BrowserProfile::vivaldiBrowserID, u"Vivaldi"_s, u"Vivaldi"_s,
                          u"Vivaldi"_s, u"vivaldi"_s, u"vivaldi-stable.desktop"_s,
                          u"com.vivaldi.Vivaldi"_s, u"--incognito"_s, u"vivaldi"_s,
                          u"vivaldi-stable"_s);
}

// Firefox keeps using ~/.mozilla/firefox where it exists; newer releases start afresh in
// $XDG_CONFIG_HOME/mozilla/firefox. Each is listed as an installation of the same program, and
// the one whose folder exists is taken. Debian's own build is Firefox ESR.
BrowserDescriptor firefox() {
    const QString& id = BrowserProfile::firefoxBrowserID;
    QList<BrowserInstallation> linuxDesktop;
    for (const QString& entry : {u"firefox.desktop"_s, u"firefox-esr.desktop"_s}) {
        linuxDesktop.append({Packaging::native, entry, Root::home, u".mozilla/firefox"_s});
        linuxDesktop.append({Packaging::native, entry, Root::config, u"mozilla/firefox"_s});
    }
    linuxDesktop.append({Packaging::flatpak, u"org.mozilla.firefox.desktop"_s, Root::home,
                         u".var/app/org.mozilla.firefox/.mozilla/firefox"_s});
    linuxDesktop.append({Packaging::flatpak, u"org.mozilla.firefox.desktop"_s, Root::home,
                         u".var/app/org.mozilla.firefox/config/mozilla/firefox"_s});
    linuxDesktop.append({Packaging::snap, u"firefox_firefox.desktop"_s, Root::home,
                         u"snap/firefox/common/.mozilla/firefox"_s});
    return {id, u"Firefox"_s, u"Firefox"_s, BrowserDescriptor::ProfileFormat::firefoxProfilesIni,
            {.mac = {{Packaging::native, id, Root::home, u"Library/Application Support/Firefox"_s}},
             .linuxDesktop = linuxDesktop},
            u"--private-window"_s};
}

} // namespace

const QList<BrowserDescriptor>& supportedBrowsers() {
    static const QList<BrowserDescriptor> all{safari(), chrome(), chromium(), brave(), edge(),
                                              vivaldi(), firefox()};
    return all;
}

const BrowserDescriptor* supportedBrowser(const QString& id) {
    for (const BrowserDescriptor& descriptor : supportedBrowsers()) {
        if (descriptor.id == id)
            return &descriptor;
    }
    return nullptr;
}

} // namespace corvane
