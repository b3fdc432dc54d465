#include "QtPrinters.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/browsers/FirefoxBrowser.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"
#include "platform/sim/SimulatedMac.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

class NoChooser final : public FolderChooser {
public:
    QCoro::Task<bool> choose(FolderRequest) override {
        ++shown;
        co_return false;
    }
    int shown = 0;
};

class RegistryTest : public testing::Test {
protected:
    sim::SimulatedMac mac;
    NoChooser chooser;
    BrowserRegistry browsers{mac.platform(), chooser, {}};
};

} // namespace

TEST_F(RegistryTest, SafariThenChromeFoundByID) {
    ASSERT_GE(browsers.allBrowsers().size(), 2);
    EXPECT_EQ(browsers.allBrowsers()[0]->id(), u"com.apple.Safari"_s);
    EXPECT_EQ(browsers.allBrowsers()[1]->id(), u"com.google.Chrome"_s);
    EXPECT_EQ(browsers.browser(u"com.google.Chrome"_s), browsers.allBrowsers()[1]);
    EXPECT_NE(dynamic_cast<ChromeBrowser*>(browsers.browser(u"com.google.Chrome"_s)), nullptr);
    EXPECT_NE(dynamic_cast<FirefoxBrowser*>(browsers.browser(u"org.mozilla.firefox"_s)), nullptr);
    EXPECT_EQ(browsers.browser(u"org.example.unknown"_s), nullptr);
    EXPECT_EQ(browsers.allBrowsers()[1]->name(), u"Google Chrome"_s);
    EXPECT_EQ(browsers.allBrowsers()[1]->shortName(), u"Chrome"_s);
    ASSERT_NE(browsers.safari(), nullptr);
    EXPECT_EQ(browsers.safari(), browsers.allBrowsers()[0]);
    EXPECT_EQ(browsers.safari()->name(), u"Safari"_s);
}

TEST_F(RegistryTest, InstalledStateAndIconComeFromTheWorkspace) {
    Browser& chrome = *browsers.browser(chromeBrowserID);
    EXPECT_FALSE(chrome.isInstalled());
    EXPECT_EQ(chrome.appURL(), std::nullopt);
    EXPECT_TRUE(chrome.icon().isNull());
    mac.apps.install({u"com.google.Chrome"_s, u"/Applications/Google Chrome.app"_s,
                      u"Google Chrome"_s, u"/Applications/Google Chrome.app/icon.icns"_s,
                      std::chrono::milliseconds(0), std::nullopt});
    EXPECT_TRUE(chrome.isInstalled());
    EXPECT_EQ(chrome.appURL(), u"/Applications/Google Chrome.app"_s);
    EXPECT_FALSE(chrome.icon().isNull());
}

TEST_F(RegistryTest, SafariNeverAsksForAccess) {
    EXPECT_FALSE(QCoro::waitFor(browsers.safari()->requestAccess()));
    EXPECT_EQ(chooser.shown, 0);
}

TEST_F(RegistryTest, OpenWithoutProfileHandsTheExactLinksToTheApplication) {
    const Url link = *Url::fromString(u"https://Example.com/%7Ea?b#c"_s);
    Browser& chrome = *browsers.browser(chromeBrowserID);
    // Not installed: nothing is asked of the system, and the caller learns the link is not out.
    EXPECT_EQ(chrome.openWithoutProfile({link}).error(), Error(BrowserError::notInstalled(u"Google Chrome"_s)));
    EXPECT_TRUE(mac.apps.urlOpens().isEmpty());

    mac.installChrome();
    EXPECT_TRUE(chrome.openWithoutProfile({link}));
    ASSERT_EQ(mac.apps.urlOpens().size(), 1);
    const sim::UrlOpenRecord& open = mac.apps.urlOpens().first();
    EXPECT_EQ(open.urls, QStringList{u"https://Example.com/%7Ea?b#c"_s});
    EXPECT_EQ(open.location, sim::SimulatedMac::chromeLocation);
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

    store.setEnabledBrowsers({u"com.apple.Safari"_s, u"com.google.Chrome"_s});
    EXPECT_EQ(profileLabel(work, store, browsers), u"Work (me@work.example) – Chrome"_s);
    EXPECT_EQ(profileLabel(stranger, store, browsers), u"Work"_s);
}

TEST(Errors, BrowserErrorTexts) {
    const QString chrome = u"Google Chrome"_s;
    EXPECT_EQ(BrowserError::notInstalled(chrome).localizedDescription(), u"Google Chrome isn’t installed."_s);
    EXPECT_EQ(BrowserError::noProfiles(chrome).localizedDescription(),
              u"Couldn’t find Google Chrome’s profiles. Open Google Chrome once, then click Refresh Profiles."_s);
    EXPECT_EQ(BrowserError::accessDenied(chrome, sim::SimulatedMac::conventions).localizedDescription(),
              u"macOS doesn’t let Corvane read Google Chrome’s profiles. Click Allow Access, then click Allow."_s);
    // Cases and payloads tell errors apart, not their texts.
    EXPECT_NE(Error(BrowserError::noProfiles(chrome)), Error(BrowserError::noProfiles(u"Chromium"_s)));
    EXPECT_NE(Error(BrowserError::notInstalled(u"Safari"_s)), Error(SafariError::notInstalled()));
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
