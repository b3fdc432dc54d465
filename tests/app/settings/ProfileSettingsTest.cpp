#include "safari/SafariError.h"
#include "app/settings/ProfileSettings.h"

#include "SettingsTestSupport.h"
#include "TaskRunner.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

using namespace corvane;
using namespace corvane::testing_settings;
using namespace Qt::StringLiterals;

namespace {

class ProfileSettingsTest : public SettingsFixture {
protected:
    std::unique_ptr<ProfileSettings>
    makeTab(const DesktopConventions& conventions = sim::SimulatedMac::conventions) {
        return std::make_unique<ProfileSettings>(*store, registry, conventions, [this] {
            ++refreshes;
            return nextProblems;
        });
    }
    QCheckBox* toggle(const QWidget& tab, const QString& browserID) {
        return named<QCheckBox>(tab, u"browser:"_s + browserID);
    }
    QCheckBox* tick(const QWidget& tab, const BrowserProfile& profile) {
        return named<QCheckBox>(tab, u"profile:"_s + profile.id());
    }

    int refreshes = 0;
    ProfileSettings::Problems nextProblems;
};

TEST_F(ProfileSettingsTest, BrowsersAreStoredInRegistryOrderWhateverTheClicks) {
    store->setEnabledBrowsers({chromeID, u"org.example.Gone"_s});
    auto tab = makeTab();
    tab->show();
    EXPECT_EQ(textsInOrder<QCheckBox>(*tab), (QStringList{u"Safari"_s, u"Google Chrome"_s}));

    const int before = refreshes;
    toggle(*tab, safariID)->click();
    EXPECT_EQ(store->enabledBrowsers(), (QStringList{safariID, chromeID}));
    toggle(*tab, chromeID)->click();
    EXPECT_EQ(store->enabledBrowsers(), QStringList{safariID});
    toggle(*tab, chromeID)->click();
    EXPECT_EQ(store->enabledBrowsers(), (QStringList{safariID, chromeID}));
    // Each switch reads the profiles again.
    EXPECT_EQ(refreshes, before + 3);
}

TEST_F(ProfileSettingsTest, TheLastBrowserOnStaysOn) {
    store->setEnabledBrowsers({chromeID});
    auto tab = makeTab();
    EXPECT_FALSE(toggle(*tab, chromeID)->isEnabled());
    // A box that can't be changed says why.
    EXPECT_TRUE(toggle(*tab, chromeID)->toolTip().contains(u"last one stays on"_s));
    EXPECT_TRUE(toggle(*tab, safariID)->isEnabled());
    toggle(*tab, safariID)->click();
    EXPECT_TRUE(toggle(*tab, chromeID)->isEnabled());
    EXPECT_TRUE(toggle(*tab, safariID)->isEnabled());
}

TEST_F(ProfileSettingsTest, ABrowserNotInstalledHasNoSectionAndDoesNotCountAsOn) {
    mac.apps.uninstall(safariID);
    store->setEnabledBrowsers({safariID, chromeID});
    auto tab = makeTab();
    EXPECT_EQ(toggle(*tab, safariID), nullptr);
    ASSERT_NE(toggle(*tab, chromeID), nullptr);
    // Turning Chrome off would leave no browser the user can see on.
    EXPECT_FALSE(toggle(*tab, chromeID)->isEnabled());
}

TEST_F(ProfileSettingsTest, TheLastVisibleProfileCannotBeUnticked) {
    store->setEnabledBrowsers({chromeID});
    const BrowserProfile work = chrome(u"Default"_s, u"Work"_s);
    const BrowserProfile home = chrome(u"Profile 1"_s, u"Home"_s);
    store->setProfiles({work, home}, chromeID);
    store->setHiddenProfiles({home.id()});
    auto tab = makeTab();
    EXPECT_FALSE(tick(*tab, work)->isEnabled());
    EXPECT_TRUE(tick(*tab, work)->toolTip().contains(u"last one stays ticked"_s));
    EXPECT_FALSE(tick(*tab, home)->isChecked());

    const int before = refreshes;
    tick(*tab, home)->click();
    EXPECT_TRUE(store->hiddenProfiles().isEmpty());
    EXPECT_TRUE(tick(*tab, work)->isEnabled());
    EXPECT_TRUE(tick(*tab, home)->isEnabled());

    tick(*tab, work)->click();
    EXPECT_EQ(store->hiddenProfiles(), QSet<QString>{work.id()});
    EXPECT_FALSE(tick(*tab, home)->isEnabled());
    // Ticking is no reason to read the profiles again.
    EXPECT_EQ(refreshes, before);
}

TEST_F(ProfileSettingsTest, ProfilesFollowTheStoreInStoredOrderWithDetailsWhereNamesRepeat) {
    store->setEnabledBrowsers({safariID, chromeID});
    auto tab = makeTab();
    tab->show();
    // On with nothing read yet; off shows no list at all.
    EXPECT_EQ(textsInOrder<QLabel>(*tab).count(u"No profiles found yet"_s), 2);
    toggle(*tab, safariID)->click();
    EXPECT_EQ(textsInOrder<QLabel>(*tab).count(u"No profiles found yet"_s), 1);

    store->setProfiles({chrome(u"Profile 2"_s, u"Work & Play"_s, u"b@x.example"_s),
                        chrome(u"Default"_s, u"Work & Play"_s, u"a@x.example"_s),
                        chrome(u"Profile 1"_s, u"Home"_s, u"c@x.example"_s)},
                       chromeID);
    const QStringList boxes = textsInOrder<QCheckBox>(*tab);
    EXPECT_EQ(boxes, (QStringList{u"Safari"_s, u"Google Chrome"_s, u"Work && Play"_s,
                                  u"Work && Play"_s, u"Home"_s}));
    const QStringList labels = textsInOrder<QLabel>(*tab);
    EXPECT_FALSE(labels.contains(u"No profiles found yet"_s));
    EXPECT_TRUE(labels.contains(u"b@x.example"_s));
    EXPECT_TRUE(labels.contains(u"a@x.example"_s));
    EXPECT_FALSE(labels.contains(u"c@x.example"_s));
}

TEST_F(ProfileSettingsTest, AllowAccessOnlyForAccessDeniedWhereChoosingTheFolderGrantsIt) {
    DesktopConventions noGrants = sim::SimulatedMac::conventions;
    noGrants.grantsFolderAccessByChoosing = false;
    const auto& grants = sim::SimulatedMac::conventions;
    struct Case {
        const char* name;
        Error problem;
        const DesktopConventions& conventions;
        bool offersAccess;
    };
    const Case cases[] = {
        {"access denied on the Mac", BrowserError::accessDenied(u"Google Chrome"_s, grants), grants,
         true},
        {"access denied where choosing grants nothing",
         BrowserError::accessDenied(u"Google Chrome"_s, noGrants), noGrants, false},
        {"no profiles", BrowserError::noProfiles(u"Google Chrome"_s), grants, false},
        {"another kind of error", SafariError::notRunning(), grants, false},
    };
    store->setEnabledBrowsers({safariID, chromeID});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextProblems = {{chromeID, c.problem}};
        auto tab = makeTab(c.conventions);
        tab->show();
        const QLabel* text = named<QLabel>(*tab, u"problem:"_s + chromeID);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.problem.message());
        EXPECT_EQ(named<QPushButton>(*tab, u"allowAccess:"_s + chromeID) != nullptr,
                  c.offersAccess);
        EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + safariID), nullptr);
    }
}

TEST_F(ProfileSettingsTest, AProblemOfABrowserThatIsOffIsNotShown) {
    store->setEnabledBrowsers({safariID});
    nextProblems = {{chromeID, BrowserError::noProfiles(u"Google Chrome"_s)}};
    auto tab = makeTab();
    tab->show();
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + chromeID), nullptr);
}

TEST_F(ProfileSettingsTest, AllowAccessWaitsForTheChooserAndRereadsOnlyWhenGranted) {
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

TEST_F(ProfileSettingsTest, AClosedTabWaitingForTheChooserIsLeftAlone) {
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

TEST_F(ProfileSettingsTest, ProblemsAreReadWhenShownWhenCorvaneIsActivatedAndOnRefresh) {
    store->setEnabledBrowsers({safariID});
    auto tab = makeTab();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(tab->problems().isEmpty());

    nextProblems = {{safariID, SafariError::notRunning()}};
    tab->show();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + safariID)->text(),
              u"Safari isn’t running. Open Safari, then click Refresh Profiles."_s);

    nextProblems.clear();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(refreshes, 1);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + safariID), nullptr);

    nextProblems = {{safariID, SafariError::accessibilityDenied()}};
    named<QPushButton>(*tab, u"refreshProfiles"_s)->click();
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(tab->problems().size(), 1);
    EXPECT_NE(named<QLabel>(*tab, u"problem:"_s + safariID), nullptr);
}

} // namespace
