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
             .linuxDesktop = {}}};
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
             }}};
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
             }}};
}

} // namespace

const QList<BrowserDescriptor>& supportedBrowsers() {
    static const QList<BrowserDescriptor> all{safari(), chrome(), chromium()};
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
