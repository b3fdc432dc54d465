#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "RefusingChooser.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/FirefoxBrowser.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

class RegistryTest : public testing::Test {
protected:
    LinuxTestDesktop desktop;
    RefusingChooser chooser;
    BrowserRegistry browsers{desktop.platform(), chooser, {}};
};

} // namespace

// Chromium's and Firefox's formats are read everywhere; Safari's menus only where a maker for
// them is given (a Mac), so Linux's registry has no Safari at all.
TEST_F(RegistryTest, ChromeFirstWithoutAMakerForSafarisMenus) {
    ASSERT_GE(browsers.allBrowsers().size(), 2);
    EXPECT_EQ(browsers.allBrowsers()[0]->id(), u"com.google.Chrome"_s);
    EXPECT_EQ(browsers.browser(u"com.google.Chrome"_s), browsers.allBrowsers()[0]);
    EXPECT_NE(dynamic_cast<ChromeBrowser*>(browsers.browser(u"com.google.Chrome"_s)), nullptr);
    EXPECT_NE(dynamic_cast<FirefoxBrowser*>(browsers.browser(u"org.mozilla.firefox"_s)), nullptr);
    EXPECT_EQ(browsers.browser(u"org.example.unknown"_s), nullptr);
    EXPECT_EQ(browsers.browser(BrowserProfile::safariBrowserID), nullptr);
    EXPECT_EQ(browsers.allBrowsers()[0]->name(), u"Google Chrome"_s);
    EXPECT_EQ(browsers.allBrowsers()[0]->shortName(), u"Chrome"_s);

    QStringList asked;
    BrowserRegistry withMaker{desktop.platform(), chooser, [&](const BrowserDescriptor& descriptor) {
                                  asked.append(descriptor.id);
                                  return std::unique_ptr<Browser>();
                              }};
    EXPECT_EQ(asked, QStringList{BrowserProfile::safariBrowserID}) << "asked only for what it can't read";
    EXPECT_EQ(withMaker.allBrowsers().size(), browsers.allBrowsers().size());
}

// The installation is looked up once and kept: a browser installed later counts from the next
// look (a refresh), and using the browser meanwhile asks the system nothing.
TEST_F(RegistryTest, InstallationIsASnapshotUntilTheNextLook) {
    Browser& chrome = *browsers.browser(chromeBrowserID);
    EXPECT_FALSE(chrome.isInstalled());
    EXPECT_EQ(chrome.appURL(), std::nullopt);
    EXPECT_TRUE(chrome.icon().isNull());
    const QString entry = LinuxTestDesktop::entryLocation(LinuxTestDesktop::chromeID);
    desktop.apps.install({LinuxTestDesktop::chromeID, entry, u"Google Chrome"_s,
                          u"/usr/share/icons/hicolor/256x256/apps/google-chrome.png"_s,
                          std::chrono::milliseconds(0), std::nullopt});
    EXPECT_FALSE(chrome.isInstalled());
    browsers.locateAll();
    EXPECT_TRUE(chrome.isInstalled());
    EXPECT_EQ(chrome.appURL(), entry);
    EXPECT_FALSE(chrome.icon().isNull());

    const int looks = desktop.apps.installationLookups();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(chrome.isInstalled());
        (void)chrome.dataFolder();
        (void)QCoro::waitFor(chrome.openWithoutProfile({*Url::fromString(u"https://example.com/"_s)}));
    }
    EXPECT_EQ(desktop.apps.installationLookups(), looks);
}

TEST_F(RegistryTest, OpenWithoutProfileHandsTheExactLinksToTheApplication) {
    const Url link = *Url::fromString(u"https://Example.com/%7Ea?b#c"_s);
    Browser& chrome = *browsers.browser(chromeBrowserID);
    // Not installed: nothing is asked of the system, and the caller learns the link is not out.
    EXPECT_EQ(QCoro::waitFor(chrome.openWithoutProfile({link})).error(), Error(BrowserError::notInstalled(u"Google Chrome"_s)));
    EXPECT_TRUE(desktop.apps.urlOpens().isEmpty());

    desktop.installChrome();
    chrome.locate();
    EXPECT_TRUE(QCoro::waitFor(chrome.openWithoutProfile({link})));
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    const sim::UrlOpenRecord& open = desktop.apps.urlOpens().first();
    EXPECT_EQ(open.urls, QStringList{u"https://Example.com/%7Ea?b#c"_s});
    EXPECT_EQ(open.location, LinuxTestDesktop::entryLocation(LinuxTestDesktop::chromeID));
    EXPECT_TRUE(open.configuration.activates);
    EXPECT_TRUE(open.configuration.arguments.isEmpty());
}

TEST_F(RegistryTest, ProfileLabel) {
    InMemoryStorage storage;
    Store store(storage);
    const BrowserProfile work{u"com.google.Chrome"_s, u"Profile 1"_s, u"Work"_s, u"me@work.example"_s};
    const BrowserProfile otherWork{u"com.google.Chrome"_s, u"Profile 2"_s, u"Work"_s, u"me@home.example"_s};
    const BrowserProfile stranger{u"org.example.Browser"_s, u"x"_s, u"Work"_s, std::nullopt};
    store.setEnabledBrowsers({u"com.google.Chrome"_s});
    store.setProfiles({work}, u"com.google.Chrome"_s);
    EXPECT_EQ(profileLabel(work, store, browsers), u"Work"_s);

    store.setProfiles({work, otherWork}, u"com.google.Chrome"_s);
    EXPECT_EQ(profileLabel(work, store, browsers), u"Work (me@work.example)"_s);

    store.setEnabledBrowsers({u"org.mozilla.firefox"_s, u"com.google.Chrome"_s});
    EXPECT_EQ(profileLabel(work, store, browsers), u"Work (me@work.example) – Chrome"_s);
    EXPECT_EQ(profileLabel(stranger, store, browsers), u"Work"_s);
}

// Each error names the browser it is about, and access denied speaks the desktop's words.
TEST(Errors, BrowserErrorsNameTheBrowserAndFollowTheDesktop) {
    for (const QString& name : {u"Google Chrome"_s, u"Brave Browser"_s}) {
        for (const BrowserError& error :
             {BrowserError::notInstalled(name), BrowserError::noProfiles(name),
              BrowserError::accessDenied(name, LinuxTestDesktop::conventions)})
            EXPECT_TRUE(error.message().contains(name)) << error.message().toStdString();
    }
    const BrowserError denied = BrowserError::accessDenied(u"Chromium"_s, LinuxTestDesktop::conventions);
    EXPECT_EQ(denied.message(), LinuxTestDesktop::conventions.accessDeniedFormat.arg(u"Chromium"_s));
    // Cases and payloads tell errors apart, not their texts.
    EXPECT_NE(Error(BrowserError::noProfiles(u"Chrome"_s)), Error(BrowserError::noProfiles(u"Chromium"_s)));
    EXPECT_NE(Error(BrowserError::notInstalled(u"Chrome"_s)), Error(BrowserError::noProfiles(u"Chrome"_s)));
    EXPECT_NE(Error(BrowserError::notInstalled(u"Chrome"_s)),
              Error(PlatformError{u"Chrome"_s, 0, BrowserError::notInstalled(u"Chrome"_s).message()}));
}

// Stored profile ids start with a browser's id; the settings migration must know every one,
// or it would prefix a new browser's ids a second time.
TEST(Descriptors, EveryBrowserIsKnownToTheStoreAndFindable) {
    for (const BrowserDescriptor& descriptor : supportedBrowsers()) {
        EXPECT_TRUE(BrowserProfile::knownBrowserIDs.contains(descriptor.id)) << descriptor.id.toStdString();
        EXPECT_EQ(supportedBrowser(descriptor.id), &descriptor);
        for (const BrowserInstallation& installation : descriptor.installations.linuxDesktop)
            EXPECT_TRUE(installation.appID.endsWith(u".desktop"_s)) << installation.appID.toStdString();
    }
    EXPECT_EQ(supportedBrowser(u"org.example.unknown"_s), nullptr);
}
