#include "app/statusmenu/StatusMenu.h"
#include "LinuxTestDesktop.h"
#include "Screenshot.h"

#include "QtPrinters.h"
#include "RefusingChooser.h"
#include "ScriptedUpdateService.h"
#include "TaskRunner.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/Alerts.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/ProfileRefresher.h"
#include "app/updates/AppUpdater.h"
#include "kit/AppInfo.h"
#include "kit/InMemoryStorage.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString chromeID = u"com.google.Chrome"_s;

// A prompt that answers at once with the profile the test names, or that stays open.
class AnsweringPrompter final : public Prompter {
public:
    // The link is noted before anything else, so asked also counts prompts that end without a
    // choice. That happens when answer is empty or names a profile that the model does not offer.
    QCoro::Task<std::optional<Choice>> ask(PromptModel& model) override {
        asked.append(model.url().absoluteString());
        if (!answer)
            co_return std::nullopt;
        for (const BrowserProfile& profile : model.profiles())
            if (profile.profileID == *answer)
                co_return Choice{profile, false, false, false};
        co_return std::nullopt;
    }
    std::optional<QString> answer = u"Profile 1"_s;
    QStringList asked;
};

class NoAlerts final : public Alerts {
public:
    QCoro::Task<int> run(Alert) override { co_return 1; }
};

// Chrome with three profiles, routing with a prompt that picks "Home", and the menu over them.
class StatusMenuTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        desktop.installChromeWithThreeProfiles();
        localState = LinuxTestDesktop::chromeLocalState(home.path());
        storage.setValue(u"version"_s, qint64(2));
        storage.setValue(u"enabledBrowsers"_s, QVariantList{chromeID});

        store = std::make_unique<Store>(storage);
        refresher = std::make_unique<ProfileRefresher>(*store, registry, desktop.log);
        delegate = std::make_unique<AppDelegate>(desktop.platform(), *store, registry, *refresher,
                                                 prompter, alerts);
        QObject::connect(delegate.get(), &AppDelegate::linkHandled, [this] { ++handled; });
        updater = std::make_unique<AppUpdater>(service, info);
        menu = std::make_unique<StatusMenu>(desktop.platform(), *store, registry, *delegate, *refresher,
                                            *updater, [this] { ++settingsShown; });
    }

    // Routes `text` to its end; the last link is then opened at the clock's now.
    void open(const QString& text, std::optional<qint64> pid = std::nullopt) {
        const int before = handled;
        delegate->handleGetURL({text, pid});
        ASSERT_TRUE(turnEventLoopUntil([&] { return handled == before + 1; }));
    }
    qint64 sourceApp(const QString& applicationID, const QString& name, const QString& title) {
        return desktop.startWithWindow(applicationID, name, title);
    }

    // The menu as freshly opened, one line per item: its text, its key after a tab, in
    // brackets when disabled; "---" for a separator.
    // An item's text as the menu shows it: "&&" is a literal "&", a lone "&" marks a shortcut.
    static QString shown(const QAction* action) {
        QString text = action->text();
        // The literal "&&" is set aside as a control character first, or the next line would
        // remove it along with the shortcut marks. "R&&D M&ail" becomes "R&D Mail".
        text.replace(u"&&"_s, QString(QChar(0x1)));
        text.remove(u'&');
        return text.replace(QChar(0x1), u'&');
    }
    QStringList items() {
        // Sends the signal that a real opening would send, on which the menu rebuilds its items.
        // Actions fetched before this call should not be used after it.
        Q_EMIT menu->menu().aboutToShow();
        QStringList lines;
        for (const QAction* action : menu->menu().actions()) {
            QString line = action->isSeparator() ? u"---"_s : shown(action);
            // PortableText gives the same "Ctrl+," on every platform, where the native text would
            // differ.
            if (const QKeySequence key = action->shortcut(); !key.isEmpty())
                line += u"\t"_s + key.toString(QKeySequence::PortableText);
            if (!action->isEnabled())
                line = u"["_s + line + u"]"_s;
            lines.append(line);
        }
        return lines;
    }
    // Searches the menu as it was last built and does not rebuild it, so a test can act on a menu
    // that has been open for a while. When nothing matches, it records a failure and returns null.
    QAction* item(const QString& text) const {
        for (QAction* action : menu->menu().actions())
            if (shown(action) == text)
                return action;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    // A tray menu shows no keys (see ShortcutsShowOnlyWhereTheMenuTakesThem).
    static inline const QStringList fixedItems{u"Settings…"_s, u"Refresh Profiles"_s,
                                               u"Check for Updates…"_s, u"---"_s, u"Quit Corvane"_s};

    QTemporaryDir home;
    LinuxTestDesktop desktop{home.path()};
    QString localState;
    RefusingChooser chooser;
    BrowserRegistry registry{desktop.platform(), chooser};
    InMemoryStorage storage;
    std::unique_ptr<Store> store;
    AnsweringPrompter prompter;
    NoAlerts alerts;
    std::unique_ptr<ProfileRefresher> refresher;
    std::unique_ptr<AppDelegate> delegate;
    ScriptedUpdateService service;
    AppInfo info{u"2.10.1"_s, u"7"_s};
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<StatusMenu> menu;
    int handled = 0;
    int settingsShown = 0;
};

} // namespace

TEST_F(StatusMenuTest, WithoutALinkOrUpdateOnlyTheFixedItemsShow) {
    EXPECT_EQ(items(), fixedItems);
    EXPECT_EQ(menu->statusItem()->toolTip(), u"Corvane"_s);
    EXPECT_FALSE(menu->statusItem()->icon().isNull());
    EXPECT_EQ(menu->statusItem()->contextMenu(), &menu->menu());
    EXPECT_EQ(items(), fixedItems) << "rebuilding never doubles an item";
}

// A panel that starts after Corvane (the usual order at login) gets the icon when it comes: the
// icon is made then, as Qt picks the kind of tray an icon uses when the icon is made.
TEST_F(StatusMenuTest, TheIconComesWithATrayThatStartsLater) {
    menu.reset();
    desktop.statusArea.setAvailable(false);
    menu = std::make_unique<StatusMenu>(desktop.platform(), *store, registry, *delegate, *refresher, *updater,
                                        [this] { ++settingsShown; });
    EXPECT_EQ(menu->statusItem(), nullptr) << "no icon is made for a tray that isn't there";
    desktop.statusArea.setAvailable(true);
    ASSERT_NE(menu->statusItem(), nullptr);
    EXPECT_TRUE(menu->statusItem()->isVisible());
    EXPECT_EQ(menu->statusItem()->contextMenu(), &menu->menu());
    QSystemTrayIcon* const item = menu->statusItem();
    desktop.statusArea.setAvailable(false);
    desktop.statusArea.setAvailable(true);
    EXPECT_EQ(menu->statusItem(), item) << "a panel that restarts keeps the one icon";
}

// A tray menu takes no keys while it is open, so it shows none; a menu that takes them (the
// Mac's menu bar) shows them.
TEST_F(StatusMenuTest, ShortcutsShowOnlyWhereTheMenuTakesThem) {
    Q_EMIT menu->menu().aboutToShow();
    for (const QAction* action : menu->menu().actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    EXPECT_EQ(menu->menu().actions().size(), fixedItems.size());

    DesktopConventions withKeys = desktop.platform().conventions;
    withKeys.statusMenuTakesShortcuts = true;
    Platform& p = desktop.platform();
    Platform platform{p.windows, p.workspace, p.runningApplications, p.eventState, p.keyboardLayout,
                      p.loginItem, p.log, p.clock, p.fileSystem, p.windowActivation, withKeys, p.windowPresence, p.statusArea};
    StatusMenu keyedMenu(platform, *store, registry, *delegate, *refresher, *updater, [] {});
    Q_EMIT keyedMenu.menu().aboutToShow();
    QStringList keyed;
    for (const QAction* action : keyedMenu.menu().actions())
        if (!action->shortcut().isEmpty())
            keyed.append(shown(action) + u"\t"_s + action->shortcut().toString(QKeySequence::PortableText));
    EXPECT_EQ(keyed, (QStringList{u"Settings…\tCtrl+,"_s, u"Quit Corvane\tCtrl+Q"_s}));
}

// Where the desktop hides held keys, the menu offers the prompt for the next link instead, and
// shows it ticked while it waits; elsewhere the item isn't there.
TEST_F(StatusMenuTest, WhereHeldKeysAreHiddenTheNextLinkCanBeAskedFor) {
    DesktopConventions wayland = desktop.platform().conventions;
    wayland.promptModifierUnreadable = u"No held key reaches Corvane here."_s;
    Platform& p = desktop.platform();
    Platform platform{p.windows, p.workspace, p.runningApplications, p.eventState, p.keyboardLayout,
                      p.loginItem, p.log, p.clock, p.fileSystem, p.windowActivation, wayland, p.windowPresence, p.statusArea};
    StatusMenu trayMenu(platform, *store, registry, *delegate, *refresher, *updater, [] {});
    const auto askItem = [&]() -> QAction* {
        Q_EMIT trayMenu.menu().aboutToShow();
        for (QAction* action : trayMenu.menu().actions())
            if (action->text() == u"Ask for the Next Link"_s)
                return action;
        return nullptr;
    };
    QAction* ask = askItem();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(trayMenu.menu().actions().first(), ask);
    EXPECT_FALSE(ask->isChecked());
    ask->trigger();
    EXPECT_TRUE(delegate->asksNextLink());
    EXPECT_TRUE(askItem()->isChecked()) << "ticked while it waits for the link";
    EXPECT_EQ(items(), fixedItems) << "not where held keys reach Corvane";
}

// A long host keeps its start and end, so the menu keeps its width.
TEST_F(StatusMenuTest, ALongHostIsShortenedInTheMiddle) {
    // The host has 68 characters, well over the 40 that the menu may use for it.
    const QString host = u"a-very-long-subdomain-of-a-single-sign-on.login.accounts.example.com"_s;
    open(u"https://"_s + host + u"/x"_s);
    const QString item = items().first();
    EXPECT_TRUE(item.startsWith(u"Choose Again for a-very-long-subdo"_s)) << item.toStdString();
    EXPECT_TRUE(item.endsWith(u"accounts.example.com…"_s)) << item.toStdString();
    EXPECT_TRUE(item.contains(u'…')) << item.toStdString();
    // The fixed words and the final "…" are counted apart, which leaves 40 characters for the
    // shortened host. The start and end checked above take 17 and 20 of them.
    EXPECT_LE(item.size(), QString(u"Choose Again for …"_s).size() + 40);
}

TEST_F(StatusMenuTest, TheIconIsAMidGreyGlyphThatReadsOnLightAndDarkPanels) {
    const QImage glyph = menu->statusItem()
                             ->icon()
                             .pixmap(QSize(36, 36))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(glyph.isNull()) << "the icon is compiled in and its format can be read";
    int drawn = 0;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor pixel = glyph.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++drawn;
            ASSERT_EQ(pixel.red(), pixel.green());
            ASSERT_EQ(pixel.green(), pixel.blue());
            ASSERT_GT(pixel.value(), 0x60) << "lost on a dark panel";
            ASSERT_LT(pixel.value(), 0xb0) << "lost on a light panel";
        }
    }
    EXPECT_GT(drawn, 36) << "a glyph, not a speck";

    // The glyph on a light and a dark panel, to look at.
    QImage preview(QSize(96, 48), QImage::Format_ARGB32);
    preview.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter painter(&preview);
    painter.fillRect(48, 0, 48, 48, QColor(0x24, 0x24, 0x24));
    painter.drawImage(6, 6, glyph);
    painter.drawImage(54, 6, glyph);
    painter.end();
    EXPECT_TRUE(preview.save(QCoreApplication::applicationDirPath() + u"/status-icon.png"_s));
}

TEST_F(StatusMenuTest, TheLastLinkIsOfferedForTwentySeconds) {
    const struct {
        std::chrono::nanoseconds age;
        bool offered;
    } cases[]{{0s, true}, {19s, true}, {20s - 1ns, true}, {20s, false}, {21s, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.age.count() << " ns");
        open(u"https://www.example.com/page"_s);
        desktop.clock.advance(c.age);
        if (c.offered) {
            EXPECT_EQ(items(),
                      QStringList({u"Choose Again for example.com…"_s, u"---"_s}) + fixedItems);
            EXPECT_TRUE(delegate->lastLink());
        } else {
            EXPECT_EQ(items(), fixedItems);
            EXPECT_FALSE(delegate->lastLink()) << "an expired link is let go";
        }
    }
}

TEST_F(StatusMenuTest, AMenuBuiltInTimeStillActsOnTheLink) {
    open(u"https://www.example.com/page"_s);
    desktop.clock.advance(19s);
    ASSERT_EQ(items().first(), u"Choose Again for example.com…"_s);
    desktop.clock.advance(10s); // the user dawdles with the menu open
    item(u"Choose Again for example.com…"_s)->trigger();
    ASSERT_TRUE(turnEventLoopUntil([&] { return handled == 2; }));
    EXPECT_EQ(prompter.asked,
              (QStringList{u"https://www.example.com/page"_s, u"https://www.example.com/page"_s}));
}

TEST_F(StatusMenuTest, ForgetRuleShowsOnlyWhileTheRuleIsInForce) {
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    open(u"https://www.example.com/a"_s);
    EXPECT_EQ(items(), QStringList({u"Forget Rule: example.com → Work (jane@work.example)"_s,
                                    u"Choose Again for example.com…"_s, u"---"_s}) +
                           fixedItems);

    // Removed elsewhere (the Rules tab): the link stays, its rule is no longer offered.
    store->setPinned({});
    EXPECT_EQ(items(), QStringList({u"Choose Again for example.com…"_s, u"---"_s}) + fixedItems);

    // Removed from the menu: only that rule goes.
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s},
                      {u"other.example"_s, u"com.google.Chrome:Default"_s}});
    // No new link was opened, yet the rule is offered again once it is back in the Store. The last
    // link still remembers which rule opened it, and the menu checks that rule against the Store
    // each time it is built.
    ASSERT_EQ(items().first(), u"Forget Rule: example.com → Work (jane@work.example)"_s);
    item(u"Forget Rule: example.com → Work (jane@work.example)"_s)->trigger();
    // The rule for the other site has the same profile, so its survival shows that the removal
    // goes by site and not by profile.
    EXPECT_EQ(store->pinned().keys(), QStringList{u"other.example"_s});
    EXPECT_EQ(items(), QStringList({u"Choose Again for example.com…"_s, u"---"_s}) + fixedItems);
}

// A prompt closed without a choice, just after a rule opened a link, leaves both commands:
// Choose Again for its link, Forget Rule for the rule that opened the one before.
TEST_F(StatusMenuTest, APromptClosedWithoutAChoiceKeepsTheRuleBeforeIt) {
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    open(u"https://www.example.com/a"_s);
    prompter.answer = std::nullopt;
    open(u"https://other.example/"_s);
    EXPECT_EQ(items(), QStringList({u"Forget Rule: example.com → Work (jane@work.example)"_s,
                                    u"Choose Again for other.example…"_s, u"---"_s}) +
                           fixedItems);
    item(u"Forget Rule: example.com → Work (jane@work.example)"_s)->trigger();
    EXPECT_TRUE(store->pinned().isEmpty());
    EXPECT_EQ(items(), QStringList({u"Choose Again for other.example…"_s, u"---"_s}) + fixedItems);
}

TEST_F(StatusMenuTest, AnAppRuleIsNamedByItsProfileAndApp) {
    const qint64 mail = sourceApp(u"org.example.mail.desktop"_s, u"R&D Mail"_s, u"Inbox — Home"_s);
    const qint64 chat = sourceApp(u"org.example.chat.desktop"_s, u"Chat"_s, u"Team — Home"_s);
    desktop.apps.uninstall(u"org.example.chat.desktop"_s); // still running, but its entry is gone
    store->setAppPins({{u"org.example.mail.desktop"_s, u"com.google.Chrome:Profile 1"_s},
                       {u"org.example.chat.desktop"_s, u"com.google.Chrome:Profile 1"_s}});
    const struct {
        qint64 pid;
        QString item;
    } cases[]{{mail, u"Forget Rule: Home Links from R&D Mail"_s}, // "&" shown, no shortcut
              {chat, u"Forget Rule: Home Links from org.example.chat.desktop"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        open(u"https://docs.example.org/"_s, c.pid);
        EXPECT_TRUE(prompter.asked.isEmpty()) << "the rule opened it";
        EXPECT_EQ(items().first(), c.item);
    }
}

TEST_F(StatusMenuTest, ChooseAgainDropsTheRuleAndAlwaysPrompts) {
    // The site rule opens the link; the app rule would answer for it once that rule is gone.
    const qint64 mail = sourceApp(LinuxTestDesktop::thunderbirdID, u"Thunderbird"_s, u"Inbox — Home"_s);
    const AppPin appRule{LinuxTestDesktop::thunderbirdID, u"com.google.Chrome:Profile 1"_s};
    store->setAppPins({appRule});
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    open(u"https://www.example.com/a"_s, mail);
    ASSERT_TRUE(prompter.asked.isEmpty());
    ASSERT_EQ(delegate->lastLink()->pin,
              Pin::site(u"example.com"_s, u"com.google.Chrome:Default"_s));
    items();
    item(u"Choose Again for example.com…"_s)->trigger();
    ASSERT_TRUE(turnEventLoopUntil([&] { return handled == 2; }));
    EXPECT_TRUE(store->pinned().isEmpty());
    EXPECT_EQ(store->appPins(), QSet<AppPin>{appRule}) << "only the rule that opened it goes";
    EXPECT_EQ(prompter.asked, QStringList{u"https://www.example.com/a"_s})
        << "the prompt came with no key held";
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_EQ(delegate->lastLink()->profile->profileID, u"Profile 1"_s);
    EXPECT_EQ(items().first(), u"Choose Again for example.com…"_s)
        << "the new choice counts afresh";
}

TEST_F(StatusMenuTest, ALinkWithoutAHostIsNamedByItsLastPathComponent) {
    open(u"file:///home/jane/Reports/Q3%20Summary.pdf"_s);
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_EQ(items().first(), u"Choose Again for Q3 Summary.pdf…"_s);
}

TEST_F(StatusMenuTest, APendingUpdateComesFirstAndOpensTheServiceCheck) {
    service.scheduledCheckFinds(u"2.11"_s, false);
    ASSERT_EQ(updater->pendingUpdateVersion(), u"2.11"_s);
    // A rule and a link are added so that the menu holds all its groups at once and their order
    // can be checked.
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    open(u"https://www.example.com/a"_s);
    EXPECT_EQ(items(), QStringList({u"Update to Corvane 2.11…"_s, u"---"_s,
                                    u"Forget Rule: example.com → Work (jane@work.example)"_s,
                                    u"Choose Again for example.com…"_s, u"---"_s}) +
                           fixedItems);

    // The menu with every item, for the documentation; opening it builds it once more.
    menu->menu().popup(QPoint(0, 0));
    ASSERT_TRUE(turnEventLoopUntil([&] { return menu->menu().isVisible(); }));
    // The ten are the update, a separator, the two link items, another separator and the five
    // fixed items. popup builds the menu a second time, so doubled items would show up here.
    EXPECT_EQ(menu->menu().actions().size(), 10);
    saveScreenshot(menu->menu(), u"status-menu.png"_s);
    menu->menu().hide();

    // The update item asks the service for a check; it does not start an installation by itself.
    item(u"Update to Corvane 2.11…"_s)->trigger();
    EXPECT_EQ(service.checks, 1);
}

TEST_F(StatusMenuTest, CheckForUpdatesIsEnabledExactlyWhenTheServiceCanCheck) {
    service.setCanCheckForUpdates(false);
    EXPECT_EQ(items(),
              QStringList({u"Settings…"_s, u"Refresh Profiles"_s, u"[Check for Updates…]"_s,
                           u"---"_s, u"Quit Corvane"_s}));
    service.setCanCheckForUpdates(true); // while the menu is open
    EXPECT_TRUE(item(u"Check for Updates…"_s)->isEnabled());
    item(u"Check for Updates…"_s)->trigger();
    EXPECT_EQ(service.checks, 1);
}

TEST_F(StatusMenuTest, SettingsShowsAndRefreshShowsThemOnlyOnAProblem) {
    items();
    item(u"Settings…"_s)->trigger();
    EXPECT_EQ(settingsShown, 1);

    item(u"Refresh Profiles"_s)->trigger();
    EXPECT_EQ(settingsShown, 1) << "Chrome's profiles read fine";
    EXPECT_EQ(store->profiles().size(), 3);

    desktop.files.protect(localState);
    item(u"Refresh Profiles"_s)->trigger();
    EXPECT_EQ(settingsShown, 2);
}
