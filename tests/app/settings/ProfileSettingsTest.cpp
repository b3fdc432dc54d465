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
    makeTab(const DesktopConventions& conventions = LinuxTestDesktop::conventions) {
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
    store->setEnabledBrowsers({firefoxID, u"org.example.Gone"_s});
    auto tab = makeTab();
    tab->show();
    EXPECT_EQ(textsInOrder<QCheckBox>(*tab), (QStringList{u"Google Chrome"_s, u"Firefox"_s}));

    const int before = refreshes;
    toggle(*tab, chromeID)->click();
    EXPECT_EQ(store->enabledBrowsers(), (QStringList{chromeID, firefoxID}));
    toggle(*tab, firefoxID)->click();
    EXPECT_EQ(store->enabledBrowsers(), QStringList{chromeID});
    toggle(*tab, firefoxID)->click();
    EXPECT_EQ(store->enabledBrowsers(), (QStringList{chromeID, firefoxID}));
    // Each switch reads the profiles again.
    EXPECT_EQ(refreshes, before + 3);
}

TEST_F(ProfileSettingsTest, TheLastBrowserOnStaysOn) {
    store->setEnabledBrowsers({chromeID});
    auto tab = makeTab();
    EXPECT_FALSE(toggle(*tab, chromeID)->isEnabled());
    // A box that can't be changed says why.
    EXPECT_TRUE(toggle(*tab, chromeID)->toolTip().contains(u"last one stays on"_s));
    EXPECT_TRUE(toggle(*tab, firefoxID)->isEnabled());
    toggle(*tab, firefoxID)->click();
    EXPECT_TRUE(toggle(*tab, chromeID)->isEnabled());
    EXPECT_TRUE(toggle(*tab, firefoxID)->isEnabled());
}

TEST_F(ProfileSettingsTest, ABrowserNotInstalledHasNoSectionAndDoesNotCountAsOn) {
    desktop.apps.uninstall(LinuxTestDesktop::firefoxID);
    store->setEnabledBrowsers({chromeID, firefoxID});
    auto tab = makeTab();
    EXPECT_EQ(toggle(*tab, firefoxID), nullptr);
    ASSERT_NE(toggle(*tab, chromeID), nullptr);
    // Turning Chrome off would leave no browser the user can see on.
    EXPECT_FALSE(toggle(*tab, chromeID)->isEnabled());
}

TEST_F(ProfileSettingsTest, TheLastVisibleProfileCannotBeUnticked) {
    store->setEnabledBrowsers({chromeID});
    const BrowserProfile work = chrome(u"Default"_s, u"Work"_s);
    const BrowserProfile home = chrome(u"Profile 1"_s, u"Home"_s);
    store->setProfiles({work, home}, chromeID);
    // The store keeps the unticked profiles, not the ticked ones. With Work and Home stored and
    // Home hidden, one profile is visible, so Work's box is locked.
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

    // With both visible, hiding Work is allowed, and the lock moves to Home as the one left.
    tick(*tab, work)->click();
    EXPECT_EQ(store->hiddenProfiles(), QSet<QString>{work.id()});
    EXPECT_FALSE(tick(*tab, home)->isEnabled());
    // Ticking is no reason to read the profiles again.
    EXPECT_EQ(refreshes, before);
}

TEST_F(ProfileSettingsTest, ProfilesFollowTheStoreInStoredOrderWithDetailsWhereNamesRepeat) {
    store->setEnabledBrowsers({chromeID, firefoxID});
    auto tab = makeTab();
    tab->show();
    // On with nothing read yet; off shows no list at all.
    EXPECT_EQ(textsInOrder<QLabel>(*tab).count(u"No profiles found yet"_s), 2);
    toggle(*tab, firefoxID)->click();
    EXPECT_EQ(textsInOrder<QLabel>(*tab).count(u"No profiles found yet"_s), 1);

    store->setProfiles({chrome(u"Profile 2"_s, u"Work & Play"_s, u"b@x.example"_s),
                        chrome(u"Default"_s, u"Work & Play"_s, u"a@x.example"_s),
                        chrome(u"Profile 1"_s, u"Home"_s, u"c@x.example"_s)},
                       chromeID);
    const QStringList boxes = textsInOrder<QCheckBox>(*tab);
    EXPECT_EQ(boxes, (QStringList{u"Google Chrome"_s, u"Work && Play"_s, u"Work && Play"_s, u"Home"_s,
                                  u"Firefox"_s}));
    const QStringList labels = textsInOrder<QLabel>(*tab);
    EXPECT_FALSE(labels.contains(u"No profiles found yet"_s));
    EXPECT_TRUE(labels.contains(u"b@x.example"_s));
    EXPECT_TRUE(labels.contains(u"a@x.example"_s));
    EXPECT_FALSE(labels.contains(u"c@x.example"_s));
}

TEST_F(ProfileSettingsTest, AllowAccessOnlyForAccessDeniedWhereChoosingTheFolderGrantsIt) {
    const auto& noGrants = LinuxTestDesktop::conventions;
    DesktopConventions grants = noGrants;  // as the Mac's privacy protection does
    grants.grantsFolderAccessByChoosing = true;
    struct Case {
        const char* name;
        Error problem;
        const DesktopConventions& conventions;
        bool offersAccess;
    };
    const Case cases[] = {
        {"access denied on Linux, where choosing grants nothing",
         BrowserError::accessDenied(u"Google Chrome"_s, noGrants), noGrants, false},
        {"access denied where choosing the folder grants it",
         BrowserError::accessDenied(u"Google Chrome"_s, grants), grants, true},
        {"no profiles", BrowserError::noProfiles(u"Google Chrome"_s), grants, false},
        {"another kind of error", PlatformError{u"QJsonParseError"_s, 1, u"Couldn’t read Google Chrome’s “Local State” file."_s},
         grants, false},
    };
    store->setEnabledBrowsers({chromeID, firefoxID});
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
        EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + firefoxID), nullptr);
    }
}

TEST_F(ProfileSettingsTest, AProblemOfABrowserThatIsOffIsNotShown) {
    store->setEnabledBrowsers({firefoxID});
    nextProblems = {{chromeID, BrowserError::noProfiles(u"Google Chrome"_s)}};
    auto tab = makeTab();
    tab->show();
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + chromeID), nullptr);
}

TEST_F(ProfileSettingsTest, ProblemsAreReadWhenShownWhenCorvaneIsActivatedAndOnRefresh) {
    store->setEnabledBrowsers({chromeID});
    auto tab = makeTab();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(tab->problems().isEmpty());

    nextProblems = {{chromeID, BrowserError::noProfiles(u"Google Chrome"_s)}};
    tab->show();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + chromeID)->text(),
              u"Couldn’t find Google Chrome’s profiles. Open Google Chrome once, then click Refresh Profiles."_s);

    nextProblems.clear();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(refreshes, 1);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + chromeID), nullptr);

    nextProblems = {{chromeID, BrowserError::accessDenied(u"Google Chrome"_s, LinuxTestDesktop::conventions)}};
    named<QPushButton>(*tab, u"refreshProfiles"_s)->click();
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(tab->problems().size(), 1);
    EXPECT_EQ(named<QLabel>(*tab, u"problem:"_s + chromeID)->text(),
              u"Corvane isn’t allowed to read Google Chrome’s profiles. Give your user read access to its folder, then click Refresh Profiles."_s);
}

} // namespace
