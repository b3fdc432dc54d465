#include "SimSafariBrowser.h"
#include "app/Application.h"
#include "kit/InMemoryStorage.h"
#include "sim/SimulatedMac.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

// The application where only a Mac has it: Safari, its own browser, alone on before the user
// chooses, and the Dock icon while the Welcome window asks for Accessibility.

namespace {

class MacApplicationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QTemporaryDir home;
    sim::SimulatedMac mac{home.path()};
    InMemoryStorage storage;
};

} // namespace

TEST_F(MacApplicationTest, OnTheMacSafariAloneIsOnUntilTheUserChooses) {
    mac.installChrome();
    {
        Application application(mac.platform(), storage, {.translucentWindows = true, .showTrayIcon = false, .moreBrowsers = simSafari(mac)});
        EXPECT_EQ(application.store().enabledBrowsers(), QStringList{u"com.apple.Safari"_s});
    }
    EXPECT_FALSE(storage.value(u"enabledBrowsers"_s).isValid()) << "the default is not stored";
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    Application application(mac.platform(), storage, {.translucentWindows = true, .showTrayIcon = false, .moreBrowsers = simSafari(mac)});
    EXPECT_EQ(application.store().enabledBrowsers(), QStringList{u"com.google.Chrome"_s});
}


// At start: with Accessibility, only the status item; without it, the Welcome window and the
// Dock icon with it, which goes when the window closes.
TEST_F(MacApplicationTest, LaunchWithAndWithoutAccessibility) {
    {
        Application application(mac.platform(), storage, {.translucentWindows = true, .showTrayIcon = false, .moreBrowsers = simSafari(mac)});
        application.start();
        EXPECT_EQ(application.welcome(), nullptr);
        EXPECT_EQ(application.settingsWindow(), nullptr);
        EXPECT_TRUE(mac.activation.changes.isEmpty());
    }
    mac.accessibility.setTrusted(false);
    Application application(mac.platform(), storage, {.translucentWindows = true, .showTrayIcon = false, .moreBrowsers = simSafari(mac)});
    application.start();
    ASSERT_TRUE(application.welcome() && application.welcome()->window());
    EXPECT_EQ(mac.activation.activationPolicy(), sim::ActivationPolicy::regular);
    application.welcome()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(mac.activation.activationPolicy(), sim::ActivationPolicy::accessory);
}
