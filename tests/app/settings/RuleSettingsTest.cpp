#include "app/settings/RuleSettings.h"

#include "SettingsTestSupport.h"
#include "app/settings/AppRuleModel.h"
#include "app/settings/RuleTable.h"
#include "app/settings/SiteRuleModel.h"
#include "kit/Url.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::testing_settings;
using namespace Qt::StringLiterals;

namespace {

const QString mailID = u"org.example.Mail.desktop"_s;
const QString notesID = u"org.example.Notes.desktop"_s;
const QString goneID = u"org.example.gone"_s;

// Qt's warnings while a test runs: a tab that lays itself out or orders its focus wrongly says
// so there, and no test may leave one.
class QtWarnings {
public:
    QtWarnings() { previous_ = qInstallMessageHandler(&keep); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    static inline QStringList texts;

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // The offscreen platform tells of every window call it leaves out: not the tab's doing.
        if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(u"This plugin does not support"_s))
            texts.append(text);
        if (previous_)
            previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

class RuleSettingsTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        QtWarnings::texts.clear();
        store->setEnabledBrowsers({chromeID});
        store->setProfiles({work, personal, home}, chromeID);

        const QString iconPath = tempHome.filePath(u"mail.png"_s);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        ASSERT_TRUE(icon.save(iconPath));
        desktop.apps.install(installedApp(mailID, LinuxTestDesktop::entryLocation(mailID), u"Mail"_s, iconPath));
        desktop.apps.install(installedApp(notesID, LinuxTestDesktop::entryLocation(notesID), u"Notes"_s));
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QtWarnings::texts, QStringList());
    }

    std::unique_ptr<RuleSettings> makeTab() {
        auto tab = std::make_unique<RuleSettings>(*store, registry, desktop.platform());
        tab->show();
        return tab;
    }
    static RuleTable* siteTable(const QWidget& tab) { return named<RuleTable>(tab, u"siteRules"_s); }
    static RuleTable* appTable(const QWidget& tab) { return named<RuleTable>(tab, u"appRules"_s); }
    static QModelIndex cell(const RuleSettings& tab, const QString& site, int column) {
        const int row = tab.siteRules().rowOf(site);
        return row < 0 ? QModelIndex() : tab.siteRules().index(row, column);
    }
    // The texts of a column, top to bottom.
    static QStringList column(const QAbstractItemModel& model, int column) {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.index(row, column).data().toString());
        return texts;
    }
    // The site's menu, opened as a click on its profile opens it (without dropping its list).
    static QComboBox* menu(RuleSettings& tab, const QString& site) {
        const QModelIndex index = cell(tab, site, SiteRuleModel::profileColumn);
        if (!index.isValid())
            return nullptr;
        RuleTable* table = siteTable(tab);
        // A menu still open closes as the keyboard leaves its cell.
        table->setCurrentIndex({});
        table->setCurrentIndex(index);
        table->edit(index);
        return openMenu(*table);
    }
    static QComboBox* openMenu(const RuleTable& table) {
        for (QComboBox* menu : table.findChildren<QComboBox*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    static QStringList items(const QComboBox* menu) {
        QStringList texts;
        for (int i = 0; i < menu->count(); ++i)
            texts.append(menu->itemText(i));
        return texts;
    }
    static QString shownProfile(const RuleSettings& tab, const QString& site) {
        return cell(tab, site, SiteRuleModel::profileColumn).data().toString();
    }
    static bool markedPrivate(const RuleSettings& tab, const QString& site) {
        return cell(tab, site, SiteRuleModel::privateColumn).data(Qt::CheckStateRole) == Qt::Checked;
    }
    static void click(RuleTable& table, const QModelIndex& index) {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(index).center());
    }

    QtWarnings warnings;
    const BrowserProfile work = chrome(u"Default"_s, u"Work"_s);
    const BrowserProfile personal = chrome(u"Profile 1"_s, u"Personal"_s);
    const BrowserProfile home = chrome(u"Profile 2"_s, u"Home"_s);
};

TEST_F(RuleSettingsTest, WithoutRulesOrChoicesItSaysNoneAndCannotForget) {
    auto tab = makeTab();
    const QStringList labels = textsInOrder<QLabel>(*tab);
    EXPECT_EQ(
        labels,
        (QStringList{
            u"Always open sites without asking"_s,
            u"None. Tick “Always open … without asking” in the prompt to add one."_s,
            u"To get the prompt for one of these sites, hold Alt while you click the link."_s,
            u"Always open links from apps without asking"_s,
            u"None. When the window title of an app has the name of a profile, the prompt offers this rule."_s,
            u"A link from the app opens in the profile when the window title of the app has the name of the profile. To get the prompt, hold Alt while you click the link."_s,
            u"Suggestions"_s,
            u"Corvane remembers the profile that you chose last for each site, domain and app, and suggests it in the prompt; a link that names its account suggests the profile signed in to it. This button forgets these choices. The “always” rules stay."_s,
        }));
    EXPECT_FALSE(siteTable(*tab)->isVisibleTo(tab.get()));
    EXPECT_FALSE(appTable(*tab)->isVisibleTo(tab.get()));
    EXPECT_FALSE(named<QPushButton>(*tab, u"forgetAll"_s)->isEnabled());
}

TEST_F(RuleSettingsTest, SiteRulesAreSortedAndOfferTheVisibleProfilesThenTheirOwn) {
    store->setHiddenProfiles({home.id()});
    store->setPinned({{u"b.example"_s, home.id()},
                      {u"c.example"_s, work.id()},
                      {u"a.example"_s, personal.id()}});
    auto tab = makeTab();
    EXPECT_EQ(column(tab->siteRules(), SiteRuleModel::siteColumn),
              (QStringList{u"a.example"_s, u"b.example"_s, u"c.example"_s}));
    EXPECT_EQ(column(tab->siteRules(), SiteRuleModel::profileColumn),
              (QStringList{u"Personal"_s, u"Home"_s, u"Work"_s}));

    EXPECT_EQ(items(menu(*tab, u"a.example"_s)), (QStringList{u"Work"_s, u"Personal"_s}));
    EXPECT_EQ(menu(*tab, u"a.example"_s)->currentText(), u"Personal"_s);
    // A hidden profile keeps its name, last, and stays selected.
    EXPECT_EQ(items(menu(*tab, u"b.example"_s)),
              (QStringList{u"Work"_s, u"Personal"_s, u"Home"_s}));
    EXPECT_EQ(menu(*tab, u"b.example"_s)->currentText(), u"Home"_s);

    QComboBox* changed = menu(*tab, u"c.example"_s);
    Q_EMIT changed->activated(1);
    EXPECT_EQ(store->pinned().value(u"c.example"_s), personal.id());
    EXPECT_EQ(shownProfile(*tab, u"c.example"_s), u"Personal"_s);
    EXPECT_EQ(openMenu(*siteTable(*tab)), nullptr) << "a choice closes the menu";
    EXPECT_EQ(menu(*tab, u"c.example"_s)->currentText(), u"Personal"_s);
}

// Each site rule shows whether it opens a private window; a click on it, or Space, changes it.
TEST_F(RuleSettingsTest, ASiteRuleShowsAndChangesItsPrivateMark) {
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}});
    store->setPrivateSites({u"b.example"_s});
    auto tab = makeTab();
    RuleTable& table = *siteTable(*tab);
    EXPECT_FALSE(markedPrivate(*tab, u"a.example"_s));
    EXPECT_TRUE(markedPrivate(*tab, u"b.example"_s));
    EXPECT_EQ(cell(*tab, u"a.example"_s, SiteRuleModel::privateColumn).data().toString(), u"Private"_s);

    // On its square or its text, a click ticks it once.
    const QRect square = table.visualRect(cell(*tab, u"a.example"_s, SiteRuleModel::privateColumn));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(square.left() + 9, square.center().y()));
    EXPECT_EQ(store->privateSites(), (QSet<QString>{u"a.example"_s, u"b.example"_s}));
    click(table, cell(*tab, u"a.example"_s, SiteRuleModel::privateColumn));
    EXPECT_FALSE(markedPrivate(*tab, u"a.example"_s));
    click(table, cell(*tab, u"a.example"_s, SiteRuleModel::privateColumn));
    table.setCurrentIndex(cell(*tab, u"b.example"_s, SiteRuleModel::privateColumn));
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_EQ(store->privateSites(), QSet<QString>{u"a.example"_s});
    // A change in the Store shows at once.
    store->setPrivateSites({});
    EXPECT_FALSE(markedPrivate(*tab, u"a.example"_s));
}

TEST_F(RuleSettingsTest, ARemovedProfileIsSelectedUntilTheSiteIsPinnedAgain) {
    store->setPinned({{u"a.example"_s, chromeID + u":Profile 9"_s}});
    auto tab = makeTab();
    EXPECT_EQ(shownProfile(*tab, u"a.example"_s), u"Removed profile"_s);
    QComboBox* removed = menu(*tab, u"a.example"_s);
    EXPECT_EQ(items(removed), (QStringList{u"Work"_s, u"Personal"_s, u"Home"_s, u"Removed profile"_s}));
    EXPECT_EQ(removed->currentText(), u"Removed profile"_s);

    Q_EMIT removed->activated(0);
    EXPECT_EQ(store->pinned().value(u"a.example"_s), work.id());
    EXPECT_EQ(items(menu(*tab, u"a.example"_s)), (QStringList{u"Work"_s, u"Personal"_s, u"Home"_s}));
    EXPECT_EQ(shownProfile(*tab, u"a.example"_s), u"Work"_s);
}

TEST_F(RuleSettingsTest, AppRulesAreSortedByAppThenProfileWithIconsOfInstalledAppsOnly) {
    store->setAppPins({{goneID, work.id()},
                       {mailID, work.id()},
                       {notesID, home.id()},
                       {mailID, personal.id()},
                       {notesID, chromeID + u":Profile 9"_s}});
    auto tab = makeTab();
    // An app the system doesn't know shows its id.
    const AppRuleModel& apps = tab->appRules();
    EXPECT_EQ(column(apps, AppRuleModel::appColumn),
              (QStringList{u"Mail"_s, u"Mail"_s, u"Notes"_s, u"Notes"_s, goneID}));
    EXPECT_EQ(column(apps, AppRuleModel::profileColumn),
              (QStringList{u"Personal"_s, u"Work"_s, u"Home"_s, u"Removed profile"_s, u"Work"_s}));
    const auto icon = [&](int row) { return apps.index(row, AppRuleModel::appColumn).data(Qt::DecorationRole); };
    EXPECT_FALSE(icon(0).value<QIcon>().isNull());
    EXPECT_FALSE(icon(2).isValid());
    EXPECT_FALSE(icon(4).isValid());
}

// A click on "−", or Delete on a rule, forgets it and nothing else; the next rule takes its
// place under the keyboard.
TEST_F(RuleSettingsTest, ForgetRemovesThatRuleAlone) {
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}, {u"c.example"_s, home.id()}});
    store->setAppPins({{mailID, work.id()}, {mailID, personal.id()}});
    auto tab = makeTab();
    RuleTable& sites = *siteTable(*tab);
    RuleTable& apps = *appTable(*tab);

    click(sites, cell(*tab, u"a.example"_s, SiteRuleModel::forgetColumn));
    EXPECT_EQ(store->pinned(), (Store::TextMap{{u"b.example"_s, home.id()}, {u"c.example"_s, home.id()}}));
    EXPECT_EQ(column(tab->siteRules(), SiteRuleModel::siteColumn), (QStringList{u"b.example"_s, u"c.example"_s}));
    sites.setCurrentIndex(cell(*tab, u"b.example"_s, SiteRuleModel::siteColumn));
    QTest::keyClick(&sites, Qt::Key_Delete);
    EXPECT_EQ(store->pinned(), (Store::TextMap{{u"c.example"_s, home.id()}}));
    EXPECT_EQ(sites.currentIndex().data().toString(), u"c.example"_s);

    apps.setCurrentIndex(tab->appRules().index(0, AppRuleModel::profileColumn)); // Mail, Personal
    QTest::keyClick(&apps, Qt::Key_Backspace);
    EXPECT_EQ(store->appPins(), (QSet<AppPin>{{mailID, work.id()}}));
    EXPECT_EQ(column(tab->appRules(), AppRuleModel::profileColumn), QStringList{u"Work"_s});

    sites.setCurrentIndex(cell(*tab, u"c.example"_s, SiteRuleModel::forgetColumn));
    QTest::keyClick(&sites, Qt::Key_Space);
    EXPECT_TRUE(store->pinned().isEmpty());
    EXPECT_TRUE(textsInOrder<QLabel>(*tab).contains(
        u"None. Tick “Always open … without asking” in the prompt to add one."_s));
    EXPECT_FALSE(sites.isVisibleTo(tab.get()));
}

TEST_F(RuleSettingsTest, ForgetAllForgetsTheChoicesAndKeepsTheRules) {
    const Store::TextMap pinned{{u"a.example"_s, work.id()}};
    const QSet<AppPin> appPins{{mailID, home.id()}};
    store->setPinned(pinned);
    store->setAppPins(appPins);
    store->setSiteChoices({{u"b.example"_s, home.id()}});
    store->setLastProfile(home.id());
    auto tab = makeTab();
    auto* forgetAll = named<QPushButton>(*tab, u"forgetAll"_s);
    ASSERT_TRUE(forgetAll->isEnabled());

    forgetAll->click();
    EXPECT_FALSE(store->hasHistory());
    EXPECT_FALSE(forgetAll->isEnabled());
    EXPECT_EQ(store->pinned(), pinned);
    EXPECT_EQ(store->appPins(), appPins);
    EXPECT_EQ(tab->siteRules().rowCount(), 1);
    EXPECT_EQ(tab->appRules().rowCount(), 1);
}

TEST_F(RuleSettingsTest, ChangesOfTheStoreShowAtOnce) {
    auto tab = makeTab();
    store->record(*Url::fromString(u"https://www.news.example/a"_s), std::nullopt, std::nullopt,
                  work, true, false);
    // No turn of the event loop: the row is there as soon as the Store has the rule.
    EXPECT_EQ(shownProfile(*tab, u"news.example"_s), u"Work"_s);
    EXPECT_TRUE(named<QPushButton>(*tab, u"forgetAll"_s)->isEnabled());
    EXPECT_FALSE(textsInOrder<QLabel>(*tab).contains(
        u"None. Tick “Always open … without asking” in the prompt to add one."_s));

    // With a second browser on, labels name their browser.
    store->setEnabledBrowsers({chromeID, firefoxID});
    EXPECT_EQ(shownProfile(*tab, u"news.example"_s), u"Work – Chrome"_s);
    EXPECT_EQ(menu(*tab, u"news.example"_s)->currentText(), u"Work – Chrome"_s);

    // Rules that come and go elsewhere move their rows only; the rule under the keyboard stays
    // under it.
    siteTable(*tab)->setCurrentIndex(cell(*tab, u"news.example"_s, SiteRuleModel::privateColumn));
    QSignalSpy resets(&tab->siteRules(), &QAbstractItemModel::modelReset);
    store->setPinned({{u"a.example"_s, home.id()}, {u"news.example"_s, personal.id()}, {u"z.example"_s, work.id()}});
    EXPECT_EQ(column(tab->siteRules(), SiteRuleModel::siteColumn),
              (QStringList{u"a.example"_s, u"news.example"_s, u"z.example"_s}));
    EXPECT_EQ(shownProfile(*tab, u"news.example"_s), u"Personal – Chrome"_s);
    EXPECT_EQ(siteTable(*tab)->currentIndex(), cell(*tab, u"news.example"_s, SiteRuleModel::privateColumn));
    EXPECT_EQ(resets.size(), 0);

    // Hidden (Settings closed, another tab chosen), the lists hold and follow nothing; shown
    // again, they are as the Store is, the keyboard where it was.
    tab->hide();
    EXPECT_EQ(tab->siteRules().rowCount(), 0);
    store->setPinned({{u"b.example"_s, home.id()}, {u"news.example"_s, work.id()}});
    store->setAppPins({{mailID, work.id()}});
    EXPECT_EQ(tab->appRules().rowCount(), 0);
    tab->show();
    EXPECT_EQ(column(tab->siteRules(), SiteRuleModel::siteColumn), (QStringList{u"b.example"_s, u"news.example"_s}));
    EXPECT_EQ(shownProfile(*tab, u"news.example"_s), u"Work – Chrome"_s);
    EXPECT_EQ(column(tab->appRules(), AppRuleModel::appColumn), QStringList{u"Mail"_s});
    EXPECT_EQ(siteTable(*tab)->currentIndex(), cell(*tab, u"news.example"_s, SiteRuleModel::privateColumn));
}

// Tab goes down the page as it reads, each list one stop: the site rules, the app rules, then
// "Forget All Remembered Choices". Within a list the arrow keys move among rules and cells,
// Return opens a rule's menu with its list down, and the keys choose in it.
TEST_F(RuleSettingsTest, TheKeyboardReachesAndWorksEveryRule) {
    store->setPinned({{u"a.example"_s, work.id()}, {u"b.example"_s, home.id()}});
    store->setAppPins({{mailID, work.id()}});
    auto tab = makeTab();
    RuleTable& sites = *siteTable(*tab);
    QStringList order;
    QWidget* widget = &sites;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(tab.get()) && tab->isAncestorOf(widget))
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != &sites);
    EXPECT_EQ(order.mid(0, 3), (QStringList{u"siteRules"_s, u"appRules"_s, u"forgetAll"_s}));
    EXPECT_FALSE(sites.tabKeyNavigation());

    sites.setFocus();
    sites.setCurrentIndex(cell(*tab, u"a.example"_s, SiteRuleModel::siteColumn));
    QTest::keyClick(&sites, Qt::Key_Down);
    QTest::keyClick(&sites, Qt::Key_Right);
    EXPECT_EQ(sites.currentIndex(), cell(*tab, u"b.example"_s, SiteRuleModel::profileColumn));

    QTest::keyClick(&sites, Qt::Key_Return);
    QComboBox* opened = openMenu(sites);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened->view()->isVisible(); })) << "its list, dropped down";
    QTest::keyClick(opened->view(), Qt::Key_Up);
    QTest::keyClick(opened->view(), Qt::Key_Return);
    EXPECT_EQ(store->pinned().value(u"b.example"_s), personal.id());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !openMenu(sites); }));

    // Escape leaves the rule as it was and closes the menu.
    QTest::keyClick(&sites, Qt::Key_F2);
    QComboBox* left = openMenu(sites);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return left->view()->isVisible(); }));
    QTest::keyClick(left->view(), Qt::Key_Down);
    QTest::keyClick(left->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !openMenu(sites); }));
    EXPECT_EQ(store->pinned().value(u"b.example"_s), personal.id());
}

// At the bound an import takes, the tab is a list of rows drawn on demand: it makes the same
// widgets for 100,000 rules as for one, and an edit or a rule made elsewhere changes one row.
TEST_F(RuleSettingsTest, AHundredThousandRulesMakeNoWidgetPerRule) {
    store->setPinned({{u"a.example"_s, work.id()}});
    store->setAppPins({{mailID, work.id()}});
    const qsizetype few = makeTab()->findChildren<QWidget*>().size();

    Store::TextMap pinned;
    QSet<AppPin> appPins;
    const QString ids[] = {work.id(), personal.id(), home.id()};
    for (int i = 0; i < 100'000; ++i) {
        pinned.insert(u"site%1.example"_s.arg(i, 6, 10, QChar(u'0')), ids[i % 3]);
        appPins.insert(AppPin{u"app%1.desktop"_s.arg(i), ids[i % 3]});
    }
    store->setPinned(pinned);
    store->setAppPins(appPins);
    auto tab = makeTab();
    settle();
    EXPECT_EQ(tab->findChildren<QWidget*>().size(), few);
    EXPECT_EQ(tab->siteRules().rowCount(), 100'000);
    EXPECT_EQ(tab->appRules().rowCount(), 100'000);
    EXPECT_LE(siteTable(*tab)->height(), RuleTable::shownRows * siteTable(*tab)->rowHeight(0) + 4);

    QSignalSpy resets(&tab->siteRules(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(&tab->siteRules(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&tab->siteRules(), &QAbstractItemModel::rowsInserted);
    QComboBox* changed = menu(*tab, u"site050000.example"_s);
    ASSERT_NE(changed, nullptr);
    Q_EMIT changed->activated(0);
    EXPECT_EQ(store->pinned().value(u"site050000.example"_s), work.id());
    QTest::keyClick(siteTable(*tab), Qt::Key_Delete);
    EXPECT_FALSE(store->pinned().contains(u"site050000.example"_s));
    store->record(*Url::fromString(u"https://www.zeta.example/"_s), std::nullopt, std::nullopt, home, true, false);
    EXPECT_EQ(tab->siteRules().rowOf(u"zeta.example"_s), 99'999);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), removed[0][2].toInt()) << "one row";
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), inserted[0][2].toInt()) << "one row";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->findChildren<QWidget*>().size(), few);
}

} // namespace
