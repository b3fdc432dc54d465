#include "../settings/SettingsTestSupport.h"
#include "TaskRunner.h"
#include "app/settings/ProfileSettings.h"
#include "sim/SimulatedMac.h"

#include <QLabel>
#include <QPushButton>

using namespace corvane;
using namespace corvane::testing_settings;
using namespace Qt::StringLiterals;

// Allow Access, which only the Mac offers: there, choosing a browser's folder in a dialog
// grants Corvane access to it.

namespace {

class MacProfileSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        mac.installChrome();
        store = std::make_unique<Store>(storage, QStringList{chromeID});
    }
    std::unique_ptr<ProfileSettings> makeTab() {
        return std::make_unique<ProfileSettings>(*store, registry, mac.conventions, [this] {
            ++refreshes;
            return nextProblems;
        });
    }

    QTemporaryDir home;
    sim::SimulatedMac mac{home.path()};
    ScriptedChooser chooser;
    BrowserRegistry registry{mac.platform(), chooser};
    InMemoryStorage storage;
    std::unique_ptr<Store> store;
    int refreshes = 0;
    ProfileSettings::Problems nextProblems;
};

TEST_F(MacProfileSettingsTest, AllowAccessWaitsForTheChooserAndRereadsOnlyWhenGranted) {
    store->setEnabledBrowsers({chromeID});
    nextProblems = {{chromeID, BrowserError::accessDenied(u"Google Chrome"_s, mac.conventions)}};
    auto tab = makeTab();
    tab->show();
    // Showing the window may make Corvane the active application, which reads again too.
    settle();
    const int before = refreshes;

    named<QPushButton>(*tab, u"allowAccess:"_s + chromeID)->click();
    // The click returns with the chooser still open; a second click opens no second one.
    EXPECT_EQ(chooser.asked, 1);
    named<QPushButton>(*tab, u"allowAccess:"_s + chromeID)->click();
    EXPECT_EQ(chooser.asked, 1);
    chooser.answer(false);
    settle();
    EXPECT_EQ(refreshes, before);
    ASSERT_NE(named<QPushButton>(*tab, u"allowAccess:"_s + chromeID), nullptr);

    named<QPushButton>(*tab, u"allowAccess:"_s + chromeID)->click();
    EXPECT_EQ(chooser.asked, 2);
    nextProblems.clear();
    chooser.answer(true);
    ASSERT_TRUE(turnEventLoopUntil([&] { return refreshes == before + 1; }));
    EXPECT_TRUE(tab->problems().isEmpty());
    EXPECT_EQ(named<QPushButton>(*tab, u"allowAccess:"_s + chromeID), nullptr);
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + chromeID), nullptr);
}

TEST_F(MacProfileSettingsTest, AClosedTabWaitingForTheChooserIsLeftAlone) {
    store->setEnabledBrowsers({chromeID});
    nextProblems = {{chromeID, BrowserError::accessDenied(u"Google Chrome"_s, mac.conventions)}};
    auto tab = makeTab();
    tab->show();
    named<QPushButton>(*tab, u"allowAccess:"_s + chromeID)->click();
    const int before = refreshes;
    tab.reset();
    chooser.answer(true);
    settle();
    EXPECT_EQ(refreshes, before);
}

} // namespace
