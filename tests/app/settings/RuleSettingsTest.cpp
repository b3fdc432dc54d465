/*
 * Tests the settings page that lists site rules and app rules and can forget the remembered
 * choices. Each test fills the fixture's Store, builds the page over it with makeTab, then finds
 * widgets by object name, such as "site:" plus the host. It checks both what the page shows and
 * what the Store holds after a click. The Store is the state they share: the page writes the
 * user's changes to it and has to follow changes made from elsewhere. Rows may be replaced on such
 * a change, so the tests look them up again by name instead of keeping pointers.
 */
#include "app/settings/RuleSettings.h"

#include "SettingsTestSupport.h"
#include "app/prompt/ElidedLabel.h"
#include "kit/Url.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace corvane;
using namespace corvane::testing_settings;
using namespace Qt::StringLiterals;

namespace {

const QString mailID = u"com.example.mail"_s;
const QString notesID = u"com.example.notes"_s;
const QString goneID = u"org.example.gone"_s;

class RuleSettingsTest : public SettingsFixture {
protected:
    // The base SetUp has to run first, because it makes the Store that is filled here. Chrome
    // alone is enabled, so the menus show bare profile names such as "Work"; with a second browser
    // on they would read "Work – Chrome".
    void SetUp() override {
        SettingsFixture::SetUp();
        store->setEnabledBrowsers({chromeID});
        store->setProfiles({work, personal, home}, chromeID);

        const QString iconPath = tempHome.filePath(u"mail.png"_s);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        ASSERT_TRUE(icon.save(iconPath));
        mac.apps.install(installedApp(mailID, u"/Applications/Mail.app"_s, u"Mail"_s, iconPath));
        // Notes is installed without an icon path, and goneID is not installed here at all, so the
        // app rule test has both ways in which a row can lack an icon.
        mac.apps.install(installedApp(notesID, u"/Applications/Notes.app"_s, u"Notes"_s));
    }

    // The page is shown because textsInOrder sorts by laid out positions. A test holds the page in
    // a local variable, so it is destroyed before the fixture's Store and registry.
    std::unique_ptr<RuleSettings> makeTab() {
        auto tab = std::make_unique<RuleSettings>(*store, registry, mac.platform());
        tab->show();
        return tab;
    }
    // Null when the page has no row for the site, which some tests use to check that a row exists.
    static QComboBox* menu(const QWidget& tab, const QString& site) {
        return named<QComboBox>(tab, u"site:"_s + site);
    }
    static QStringList items(const QComboBox* menu) {
        QStringList texts;
        for (int i = 0; i < menu->count(); ++i)
            texts.append(menu->itemText(i));
        return texts;
    }
    // Widgets given to deleteLater live on until their DeferredDelete event is delivered, so those
    // events are sent first. allWidgets also lists widgets that are hidden or have left the page,
    // so old rows that were merely taken out of the layout would still be counted. The class name
    // needs its namespace, as the meta-object spells it.
    static int widgetsAlive(const char* className) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        for (const QWidget* widget : QApplication::allWidgets())
            count += widget->inherits(className) ? 1 : 0;
        return count;
    }

    const BrowserProfile work = chrome(u"Default"_s, u"Work"_s);
    const BrowserProfile personal = chrome(u"Profile 1"_s, u"Personal"_s);
    const BrowserProfile home = chrome(u"Profile 2"_s, u"Home"_s);
};

TEST_F(RuleSettingsTest, WithoutRulesOrChoicesItSaysNoneAndCannotForget) {
    auto tab = makeTab();
    const QStringList labels = textsInOrder<QLabel>(*tab);
    // The whole list is compared, so an extra label or a changed order fails as well as a wrong
    // text.
    EXPECT_EQ(
        labels,
        (QStringList{
            u"Always open sites without asking"_s,
            u"None. Tick “Always open … without asking” in the prompt to add one."_s,
            u"To get the prompt for one of these sites, hold ⌥ while you click the link."_s,
            u"Always open links from apps without asking"_s,
            u"None. When the window title of an app has the name of a profile, the prompt offers this rule."_s,
            u"A link from the app opens in the profile when the window title of the app has the name of the profile. To get the prompt, hold ⌥ while you click the link."_s,
            u"Suggestions"_s,
            u"Corvane remembers the profile that you chose last for each site, domain and app, and suggests it in the prompt. This button forgets these choices. The “always” rules stay."_s,
        }));
    EXPECT_FALSE(named<QPushButton>(*tab, u"forgetAll"_s)->isEnabled());
}

TEST_F(RuleSettingsTest, SiteRulesAreSortedAndOfferTheVisibleProfilesThenTheirOwn) {
    // Home is hidden but b.example still points to it, so only that row's menu may offer it.
    store->setHiddenProfiles({home.id()});
    store->setPinned({{u"b.example"_s, home.id()},
                      {u"c.example"_s, work.id()},
                      {u"a.example"_s, personal.id()}});
    auto tab = makeTab();
    EXPECT_EQ(textsInOrder<ElidedLabel>(*tab),
              (QStringList{u"a.example"_s, u"b.example"_s, u"c.example"_s}));

    EXPECT_EQ(items(menu(*tab, u"a.example"_s)), (QStringList{u"Work"_s, u"Personal"_s}));
    EXPECT_EQ(menu(*tab, u"a.example"_s)->currentText(), u"Personal"_s);
    // An unticked profile keeps its name, last, and stays selected.
    EXPECT_EQ(items(menu(*tab, u"b.example"_s)),
              (QStringList{u"Work"_s, u"Personal"_s, u"Home"_s}));
    EXPECT_EQ(menu(*tab, u"b.example"_s)->currentText(), u"Home"_s);

    // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the test emits
    // it itself. Index 1 is Personal in the list Work, Personal.
    Q_EMIT menu(*tab, u"c.example"_s)->activated(1);
    EXPECT_EQ(store->pinned().value(u"c.example"_s), personal.id());
    // Emitting the signal does not move the menu's own selection, so reading Personal here shows
    // that the page followed the Store.
    EXPECT_EQ(menu(*tab, u"c.example"_s)->currentText(), u"Personal"_s);
}

// Each site rule shows whether it opens a private window, and the box changes it.
TEST_F(RuleSettingsTest, ASiteRuleShowsAndChangesItsPrivateMark) {
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}});
    store->setPrivateSites({u"b.example"_s});
    auto tab = makeTab();
    // Finds the box anew on each call, since a change of the Store may have replaced the row.
    const auto box = [&](const QString& site) { return named<QCheckBox>(*tab, u"private:"_s + site); };
    EXPECT_FALSE(box(u"a.example"_s)->isChecked());
    EXPECT_TRUE(box(u"b.example"_s)->isChecked());
    EXPECT_EQ(box(u"a.example"_s)->text(), u"Private"_s);

    box(u"a.example"_s)->click();
    EXPECT_EQ(store->privateSites(), (QSet<QString>{u"a.example"_s, u"b.example"_s}));
    box(u"b.example"_s)->click();
    EXPECT_EQ(store->privateSites(), QSet<QString>{u"a.example"_s});
    // A change in the Store shows at once.
    store->setPrivateSites({});
    EXPECT_FALSE(box(u"a.example"_s)->isChecked());
}

TEST_F(RuleSettingsTest, ARemovedProfileIsSelectedUntilTheSiteIsPinnedAgain) {
    // Profile 9 is not among the three profiles from SetUp, so the rule points to nothing that the
    // Store can name.
    store->setPinned({{u"a.example"_s, chromeID + u":Profile 9"_s}});
    auto tab = makeTab();
    EXPECT_EQ(items(menu(*tab, u"a.example"_s)),
              (QStringList{u"Work"_s, u"Personal"_s, u"Home"_s, u"Removed profile"_s}));
    EXPECT_EQ(menu(*tab, u"a.example"_s)->currentText(), u"Removed profile"_s);

    // Index 0 is Work. Once the rule points to a known profile, the "Removed profile" entry has to
    // go from the menu.
    Q_EMIT menu(*tab, u"a.example"_s)->activated(0);
    EXPECT_EQ(store->pinned().value(u"a.example"_s), work.id());
    EXPECT_EQ(items(menu(*tab, u"a.example"_s)),
              (QStringList{u"Work"_s, u"Personal"_s, u"Home"_s}));
    EXPECT_EQ(menu(*tab, u"a.example"_s)->currentText(), u"Work"_s);
}

TEST_F(RuleSettingsTest, AppRulesAreSortedByAppThenProfileWithIconsOfInstalledAppsOnly) {
    // Two apps have two rules each, so both levels of the sorting are tested. Personal is expected
    // before Work although Work's folder, Default, sorts before Profile 1: the shown name decides,
    // not the id.
    store->setAppPins({{goneID, work.id()},
                       {mailID, work.id()},
                       {notesID, home.id()},
                       {mailID, personal.id()},
                       {notesID, chromeID + u":Profile 9"_s}});
    auto tab = makeTab();
    // Name and profile of each row, rows top to bottom; an app the system doesn't know shows
    // its id.
    EXPECT_EQ(textsInOrder<ElidedLabel>(*tab),
              (QStringList{u"Mail"_s, u"Personal"_s, u"Mail"_s, u"Work"_s, u"Notes"_s, u"Home"_s,
                           u"Notes"_s, u"Removed profile"_s, goneID, u"Work"_s}));
    // Only Mail has an icon file. Notes has no path and goneID is unknown to the system, and
    // neither gets an icon label.
    EXPECT_NE(named<QLabel>(*tab, u"appIcon:"_s + mailID), nullptr);
    EXPECT_EQ(named<QLabel>(*tab, u"appIcon:"_s + notesID), nullptr);
    EXPECT_EQ(named<QLabel>(*tab, u"appIcon:"_s + goneID), nullptr);
}

TEST_F(RuleSettingsTest, ForgetRemovesThatRuleAndLeavesNoOldRowsBehind) {
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}});
    store->setAppPins({{mailID, work.id()}, {mailID, personal.id()}});
    auto tab = makeTab();

    named<QToolButton>(*tab, u"forgetSite:a.example"_s)->click();
    EXPECT_EQ(store->pinned(), (Store::TextMap{{u"b.example"_s, home.id()}}));
    // One app can have several rules, so the button's name holds the app id, a space and the
    // profile id.
    named<QToolButton>(*tab, u"forgetApp:"_s + mailID + u' ' + personal.id())->click();
    EXPECT_EQ(store->appPins(), (QSet<AppPin>{{mailID, work.id()}}));

    // What is left is one site row with its menu and one app row. The three elided labels are the
    // site's name, the app's name and the app rule's profile.
    EXPECT_EQ(widgetsAlive("QComboBox"), 1);
    EXPECT_EQ(widgetsAlive("corvane::ElidedLabel"), 3);
    // With the last site rule gone, the line that says there are none has to come back.
    named<QToolButton>(*tab, u"forgetSite:b.example"_s)->click();
    EXPECT_TRUE(textsInOrder<QLabel>(*tab).contains(
        u"None. Tick “Always open … without asking” in the prompt to add one."_s));
}

TEST_F(RuleSettingsTest, ForgetAllForgetsTheChoicesAndKeepsTheRules) {
    const Store::TextMap pinned{{u"a.example"_s, work.id()}};
    const QSet<AppPin> appPins{{mailID, home.id()}};
    store->setPinned(pinned);
    store->setAppPins(appPins);
    // A site choice and the last profile are both set, and the button has to clear both before
    // hasHistory turns false.
    store->setSiteChoices({{u"b.example"_s, home.id()}});
    store->setLastProfile(home.id());
    auto tab = makeTab();
    auto* forgetAll = named<QPushButton>(*tab, u"forgetAll"_s);
    // A disabled button ignores click(), so without this check the test could fail later for a
    // reason that is harder to see.
    ASSERT_TRUE(forgetAll->isEnabled());

    forgetAll->click();
    EXPECT_FALSE(store->hasHistory());
    EXPECT_FALSE(forgetAll->isEnabled());
    EXPECT_EQ(store->pinned(), pinned);
    EXPECT_EQ(store->appPins(), appPins);
    EXPECT_NE(menu(*tab, u"a.example"_s), nullptr);
    EXPECT_NE(named<QToolButton>(*tab, u"forgetApp:"_s + mailID + u' ' + home.id()), nullptr);
}

TEST_F(RuleSettingsTest, ChangesOfTheStoreShowAtOnce) {
    auto tab = makeTab();
    store->record(*Url::fromString(u"https://www.news.example/a"_s), std::nullopt, std::nullopt,
                  work, true, false);
    // No turn of the event loop: the row is there as soon as the Store has the rule.
    ASSERT_NE(menu(*tab, u"news.example"_s), nullptr);
    EXPECT_TRUE(named<QPushButton>(*tab, u"forgetAll"_s)->isEnabled());
    EXPECT_FALSE(textsInOrder<QLabel>(*tab).contains(
        u"None. Tick “Always open … without asking” in the prompt to add one."_s));

    // With a second browser on, labels name their browser.
    store->setEnabledBrowsers({safariID, chromeID});
    EXPECT_EQ(menu(*tab, u"news.example"_s)->currentText(), u"Work – Chrome"_s);
}

} // namespace

// Tab goes down the page as it reads: each site's menu, then its "−", the app rules, then
// "Forget All Remembered Choices" below them; also once the lists are made anew.
TEST_F(RuleSettingsTest, TabFollowsThePageTopDown) {
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}});
    store->setAppPins({{mailID, work.id()}});
    auto tab = makeTab();
    // The focus chain is a ring, so the walk starts at the first site's menu and ends when it
    // comes back there. The loop tests its condition last because start and widget are equal at
    // the beginning. The menu is looked up on each call, so the walk also works after the rows are
    // made anew.
    const auto order = [&] {
        QStringList names;
        QWidget* start = menu(*tab, u"a.example"_s);
        QWidget* widget = start;
        do {
            // The chain also holds widgets that Tab skips. TabFocus is tested as a bit, so wider
            // policies that include it, such as StrongFocus, count too.
            if ((widget->focusPolicy() & Qt::TabFocus) && tab->isAncestorOf(widget))
                names.append(widget->objectName());
            widget = widget->nextInFocusChain();
        } while (widget != start);
        return names;
    };
    const QStringList expected{u"site:a.example"_s, u"private:a.example"_s, u"forgetSite:a.example"_s,
                               u"site:b.example"_s, u"private:b.example"_s, u"forgetSite:b.example"_s,
                               u"forgetApp:"_s + mailID + u' ' + work.id(), u"forgetAll"_s};
    // Only the first eight names are compared; the chain may go on after them.
    EXPECT_EQ(order().mid(0, expected.size()), expected);
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}, {u"c.example"_s, work.id()}});
    // "forgetAll" was at index 7 of the eight names. The new site adds a menu, a box and a button
    // before it, which gives 10, or 8 + 2.
    EXPECT_EQ(order().indexOf(u"forgetAll"_s), expected.size() + 2);
}
