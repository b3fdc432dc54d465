#include "WindowProbes.h"
#include "TaskRunner.h"
#include "app/Application.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsWindow.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"
#include "sim/SimulatedMac.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

// The Settings window where only a Mac has it: Accessibility granted in System Settings, a
// window title that follows the tab, and the Dock presence while the window is open.

namespace {


class GeneralSettingsTest : public testing::Test {
protected:
    QString shown(const QString& row) const { return shownIn(general, row); }

    sim::SimulatedMac mac;
    InMemoryStorage storage;
    Store store{storage};
    GeneralSettings general{store, mac.platform()};
};

} // namespace

TEST_F(GeneralSettingsTest, AccessIsAskedForAndShownWhenCorvaneComesBack) {
    mac.accessibility.setTrusted(false);
    general.refresh();
    EXPECT_EQ(shown(u"accessibility"_s), u"[Grant…]"_s);
    general.findChild<QPushButton*>(u"grantAccess"_s)->click();
    EXPECT_EQ(mac.accessibility.promptCount(), 1);
    ASSERT_EQ(mac.apps.openedURLs().size(), 1);
    EXPECT_EQ(mac.apps.openedURLs()[0].toString(),
              u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s);
    mac.accessibility.setTrusted(true);
    general.refresh();  // what becoming active again does
    EXPECT_EQ(shown(u"accessibility"_s), u"Granted ✓"_s);
}

TEST(MacSettingsWindow, TheTitleFollowsTheTabAndTheAppShowsInTheDockWhileItIsOpen) {
    QTemporaryDir home;
    sim::SimulatedMac mac(home.path());
    mac.installChrome();
    InMemoryStorage storage;
    Application application(mac.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    EXPECT_EQ(mac.activation.activationPolicy(), sim::ActivationPolicy::accessory);
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    for (const QString& tab : {u"general"_s, u"rules"_s}) {
        window->select(tab);
        EXPECT_EQ(window->windowTitle(), window->tabs()->tabText(window->tabs()->currentIndex()));
    }
    EXPECT_EQ(mac.activation.activationPolicy(), sim::ActivationPolicy::regular);
}
