#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "TaskRunner.h"
#include "app/Application.h"
#include "app/updates/FeedUpdateService.h"
#include "app/CommandLine.h"
#include "app/WindowCommands.h"
#include "app/prompt/PromptModel.h"
#include "app/settings/SettingsWindow.h"
#include "kit/InMemoryStorage.h"
#include "platform/ipc/LinkServer.h"
#include "handoff/HandoffClient.h"
#include "TestLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <optional>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

// The application takes from its command line exactly the links the hand-off client would
// send (the rules themselves are tested with the client), keeping each argument's own text, and
// gives Qt only its own options, so that Qt takes no link for an option's value.
TEST(CommandLine, TakesTheLinksTheClientWould) {
    const QStringList arguments{u"corvane"_s, u"-platform"_s, u"offscreen"_s, u"--gpu-launcher=x"_s,
                                u"https://ü.example/"_s, u"-name"_s, u"https://named.example/"_s,
                                u"not a link"_s};
    const CommandLine line = CommandLine::parse(arguments);
    EXPECT_EQ(line.links, (QStringList{u"https://ü.example/"_s, u"https://named.example/"_s,
                                       u"not a link"_s}));
    EXPECT_EQ(line.qtArguments, (QList<qsizetype>{1, 2}));

    // Bytes that are no UTF-8 are percent-encoded, never replaced.
    const char* argv[] = {"corvane", "-platform", "xcb", "https://\xc3\xbc.example/caf\xe9"};
    EXPECT_EQ(CommandLine::parse(4, const_cast<char**>(argv)).links,
              QStringList{u"https://ü.example/caf%E9"_s});
}

namespace {

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QTemporaryDir home;
    LinuxTestDesktop desktop{home.path()};
    InMemoryStorage storage;
};

} // namespace

// Linux has no browser of its own: every supported browser that is installed is on until the
// user chooses.
TEST_F(ApplicationTest, EveryInstalledBrowserIsOnUntilTheUserChooses) {
    desktop.installChrome();
    desktop.installFirefox();
    {
        Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
        EXPECT_EQ(application.store().enabledBrowsers(), (QStringList{u"com.google.Chrome"_s, u"org.mozilla.firefox"_s}));
    }
    EXPECT_FALSE(storage.value(u"enabledBrowsers"_s).isValid()) << "the default is not stored";
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    EXPECT_EQ(application.store().enabledBrowsers(), QStringList{u"com.google.Chrome"_s});
}

// One `corvane` call with 20,000 links (several messages) into the real routing, a rule for
// each: every link opens, once and in order, even with the link server dropping a sender that
// is silent for a tenth of a second, since routing thousands of links is the instance's time,
// not the sender's silence. Nor does the sender wait for that routing: its messages are taken
// while the links are still being opened.
TEST_F(ApplicationTest, ABatchOfTwentyThousandLinksOpensWhole) {
    desktop.installChromeWithThreeProfiles();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    application.store().setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 1"_s}});
    LinkServer server(home.filePath(u"links"_s), testLog());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    server.setReadTimeout(std::chrono::milliseconds(100));
    application.listen(server);

    constexpr int count = 20000;
    handoff::HandoffRequest request{{}, "", {}};
    for (int i = 0; i < count; ++i)
        request.links.push_back("https://example.com/batch/path/to/page/" + std::to_string(i) +
                                "?with=a&query=string&that=makes&it=longer");
    ASSERT_GT(handoff::planMessages(request).messages.size(), 1u);
    auto sent = std::async(std::launch::async, [&] {
        return handoff::handOff(home.filePath(u"links"_s).toStdString(), request);
    });
    QElapsedTimer waited;
    waited.start();
    std::optional<qsizetype> openedWhenTaken;
    while (waited.elapsed() < 240'000 && (!openedWhenTaken || desktop.apps.launches().size() < count)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!openedWhenTaken && sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            openedWhenTaken = desktop.apps.launches().size();
    }
    ASSERT_TRUE(openedWhenTaken);
    const handoff::HandoffResult result = sent.get();
    EXPECT_EQ(result.outcome, handoff::HandoffOutcome::Delivered) << result.error;
    EXPECT_LT(*openedWhenTaken, count / 2) << "the sender waited for its links to be routed";
    ASSERT_EQ(desktop.apps.launches().size(), count);
    for (int i = 0; i < count; ++i) {
        const QStringList& arguments = desktop.apps.launches()[i].configuration.arguments;
        ASSERT_EQ(arguments, (QStringList{u"--profile-directory=Profile 1"_s,
                                          QString::fromStdString(request.links[std::size_t(i)])}))
            << "launch " << i;
    }
}

namespace {

// A journal in memory: what an earlier instance left, and what was marked done.
class KeptJournal final : public LinkJournal {
public:
    std::optional<QList<quint64>> keep(const QStringList& links) override {
        QList<quint64> entries;
        for (qsizetype i = 0; i < links.size(); ++i)
            entries.append(next++);
        return entries;
    }
    void done(quint64 entry) override { finished.append(entry); }
    QList<JournaledLink> left() const override { return leftBefore; }

    QList<JournaledLink> leftBefore;
    QList<quint64> finished;
    quint64 next = 100;
};

} // namespace

// The links an earlier instance took and never handled open at start; each link's entry is done
// once it is handled: opened, or refused as no link.
TEST_F(ApplicationTest, LinksAnEarlierInstanceLeftOpenAtStart) {
    desktop.installChromeWithThreeProfiles();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    KeptJournal journal;
    journal.leftBefore = {{3, u"https://example.com/left"_s}, {4, u"--not-a-link"_s}};
    Application application(desktop.platform(), storage,
                            {.translucentWindows = true, .showTrayIcon = false, .linkJournal = &journal});
    application.store().setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 1"_s}});
    LinkServer server(home.filePath(u"links"_s), testLog());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    application.listen(server);
    application.start();
    ASSERT_TRUE(turnEventLoopUntil([&] { return journal.finished.size() == 2; }));
    EXPECT_EQ(journal.finished, (QList<quint64>{4, 3}));
    ASSERT_EQ(desktop.apps.launches().size(), 1);
    EXPECT_EQ(desktop.apps.launches()[0].configuration.arguments,
              (QStringList{u"--profile-directory=Profile 1"_s, u"https://example.com/left"_s}));

    auto sent = std::async(std::launch::async, [&] {
        return handoff::handOff(home.filePath(u"links"_s).toStdString(),
                                {{"https://example.com/handed"}, "", {}});
    });
    ASSERT_TRUE(turnEventLoopUntil([&] { return journal.finished.size() == 3; }));
    EXPECT_EQ(sent.get().outcome, handoff::HandoffOutcome::Delivered);
    EXPECT_EQ(journal.finished.last(), 100u);
    ASSERT_EQ(desktop.apps.launches().size(), 2);
    EXPECT_EQ(desktop.apps.launches()[1].configuration.arguments.last(), u"https://example.com/handed"_s);
}

// Opening Corvane again while it runs: the Welcome window while it is on screen, else Settings.
TEST_F(ApplicationTest, ReopeningShowsWelcomeWhileItIsOpenOtherwiseSettings) {
    desktop.windows.setTitlesReadable(false);
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    application.showWelcome();
    ASSERT_TRUE(application.welcome()->window());
    application.reopen();
    EXPECT_EQ(application.settingsWindow(), nullptr);
    application.welcome()->close();
    QCoreApplication::processEvents();
    application.reopen();
    ASSERT_NE(application.settingsWindow(), nullptr);
    EXPECT_TRUE(application.settingsWindow()->isVisible());
}

TEST_F(ApplicationTest, LinksFromTheCommandLineAreRoutedWithTheirSource) {
    desktop.installChrome();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    int handled = 0;
    QObject::connect(&application.delegate(), &AppDelegate::linkHandled, [&] { ++handled; });

    const qint64 mail = desktop.startWithWindow(LinuxTestDesktop::thunderbirdID, u"Thunderbird"_s, u"Inbox"_s);
    application.openLinks({u"https://example.com/a"_s, u"--not-a-link"_s}, {4242, mail});
    ASSERT_TRUE(turnEventLoopUntil([&] { return handled == 1; }));
    // No Chrome profile is known yet: the link goes to Chrome without one, from Thunderbird.
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens().first().urls, QStringList{u"https://example.com/a"_s});
    EXPECT_TRUE(desktop.log.lines(u"Links"_s).contains(u"Link from thunderbird.desktop"_s));
}

// Settings, Hide, Quit and Close work by their Ctrl keys inside Corvane's windows, where no
// menu bar holds them; text fields keep their own editing keys.
TEST_F(ApplicationTest, WindowCommandsWorkByTheirKeysInsideCorvanesWindows) {
    Application application(desktop.platform(), storage, {.translucentWindows = true, .showTrayIcon = false});
    application.showSettingsWindow();
    SettingsWindow* window = application.settingsWindow();
    ASSERT_TRUE(window);
    WindowCommands& commands = application.windowCommands();
    const struct {
        QAction* action;
        QKeySequence key;
    } cases[] = {
        {commands.settings(), QKeySequence(u"Ctrl+,"_s)},
        {commands.hide(), QKeySequence(u"Ctrl+H"_s)},
        {commands.quit(), QKeySequence(u"Ctrl+Q"_s)},
        {commands.close(), QKeySequence(u"Ctrl+W"_s)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(window->actions().contains(c.action)) << c.action->text().toStdString();
        EXPECT_TRUE(c.action->shortcuts().contains(c.key)) << c.action->text().toStdString();
        EXPECT_EQ(c.action->shortcutContext(), Qt::WindowShortcut);
    }
    EXPECT_EQ(window->actions().size(), 4);
    // Attached once, however often the window is shown.
    application.showSettingsWindow();
    EXPECT_EQ(window->actions().size(), 4);
    // Ctrl+W closes the window with the focus.
    window->activateWindow();
    ASSERT_TRUE(turnEventLoopUntil([&] { return QApplication::activeWindow() == window; }));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

// A build without a feed can't check; with one, the real service runs on its daily schedule.
TEST_F(ApplicationTest, UpdatesAreCheckedOnlyWhereTheBuildNamesAFeed) {
    Application unconfigured(desktop.platform(), storage, {.showTrayIcon = false, .updateFeedBase = {}});
    EXPECT_FALSE(unconfigured.updater().canCheckForUpdates());
    EXPECT_FALSE(unconfigured.updater().checksAutomatically());

    Application configured(desktop.platform(), storage,
                           {.showTrayIcon = false,
                            .updateFeedBase = u"https://updates.example.org/corvane/"_s,
                            .updatePublicKey = QString::fromLatin1(QByteArray(32, 'k').toBase64()),
                            .feedUpdateService = &FeedUpdateService::make});
    EXPECT_TRUE(configured.updater().canCheckForUpdates());
    EXPECT_TRUE(configured.updater().checksAutomatically());
    EXPECT_EQ(configured.updater().delegate().feedURLString(),
              u"https://updates.example.org/corvane/%1/"_s.arg(thisBuild().majorVersion()) +
                  updateFeedName());
}

// A settings file that can't be written is told in an alert naming the file and the reason,
// and links still route meanwhile.
TEST_F(ApplicationTest, ASettingsFileThatCantBeWrittenIsTold) {
    Application application(desktop.platform(), storage, {.showTrayIcon = false});
    // A folder name that looks like markup is shown as it is, not styled.
    application.settingsNotSaved(u"/home/u/<b>work</b>/com.nerlo.corvane.plist"_s,
                                 u"No space left on device"_s);
    QMessageBox* box = nullptr;
    turnEventLoopUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible())
                box = candidate;
        }
        return box != nullptr;
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Corvane couldn’t save its settings."_s);
    EXPECT_TRUE(box->informativeText().contains(u"com.nerlo.corvane.plist"_s));
    EXPECT_TRUE(box->informativeText().contains(u"No space left on device"_s));
    const QLabel* detail = nullptr;
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains(u"com.nerlo.corvane.plist"_s))
            detail = label;
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->textFormat(), Qt::PlainText);
    box->accept();
}

// The real prompt, closed because focus went elsewhere (a click beside it, a pop-up): its link
// is not lost, but left to choose again for the status menu's while.
TEST_F(ApplicationTest, APromptClosedByFocusLeavesItsLinkToChooseAgain) {
    desktop.installChromeWithThreeProfiles();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    Application application(desktop.platform(), storage,
                            {.translucentWindows = true, .showTrayIcon = false});
    const QString link = u"https://accounts.example.com/verify?once=7f3a"_s;
    application.openLinks({link}, {});
    ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));

    QWidget* panel = application.prompt().panel();
    ASSERT_TRUE(panel);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(panel, &activate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(panel, &deactivate);
    ASSERT_TRUE(turnEventLoopUntil([&] { return !application.prompt().isOpen() && !application.delegate().isBusy(); }));
    EXPECT_TRUE(desktop.apps.launches().isEmpty()) << "nothing was chosen";

    ASSERT_TRUE(application.delegate().lastLink());
    EXPECT_EQ(application.delegate().lastLink()->request.url.absoluteString(), link);
    application.delegate().chooseAgain();
    ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
    EXPECT_EQ(application.prompt().model()->url().absoluteString(), link);
    application.prompt().panel()->close();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !application.delegate().isBusy(); }));
}

// A link whose chain of processes names no application (GLib and the portal start the handler
// themselves) came from the window the user was in: its app and title feed the prompt.
TEST_F(ApplicationTest, WithoutAnApplicationInTheChainTheActiveWindowIsTheSource) {
    desktop.installChromeWithThreeProfiles();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    const qint64 chat = desktop.startWithWindow(u"org.example.Chat.desktop"_s, u"Chat"_s, u"Team — Home"_s);
    ASSERT_TRUE(desktop.apps.activate(chat));
    Application application(desktop.platform(), storage,
                            {.translucentWindows = true, .showTrayIcon = false});
    const qint64 launcher = 99999;  // gio's own process: no application
    application.openLinks({u"https://docs.example.com/"_s}, {launcher});
    ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
    EXPECT_EQ(application.prompt().model()->sourceName(), u"Chat"_s);
    EXPECT_EQ(application.prompt().model()->sourceWindowTitle(), u"Team — Home"_s);
    EXPECT_EQ(application.prompt().model()->suggested()->name, u"Home"_s) << "the title names Home";
    application.prompt().panel()->close();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !application.delegate().isBusy(); }));
}

// The first start shows one window at a time: where titles need a step of the user's (GNOME
// Shell's extension), the Welcome window asks for it and Settings (what Corvane does, Make
// Default) follows once it is closed; where nothing can be granted (titles read on X11, or not
// at all) there is no Welcome window, only Settings.
TEST_F(ApplicationTest, TheFirstStartShowsOneWindowAtATime) {
    {
        LinuxTestDesktop gnome{home.path(), linux_desktop::LinuxPlatform::withGnomeShellExtension(LinuxTestDesktop::conventions)};
        gnome.windows.setTitlesReadable(false);
        Application application(gnome.platform(), storage,
                                {.translucentWindows = true, .showTrayIcon = false, .firstRun = true});
        application.start();
        ASSERT_TRUE(application.welcome() && application.welcome()->window());
        EXPECT_EQ(application.settingsWindow(), nullptr);
        application.welcome()->close();
        ASSERT_TRUE(turnEventLoopUntil([&] { return application.settingsWindow() != nullptr; }));
        EXPECT_TRUE(application.settingsWindow()->isVisible());
    }

    for (const bool readable : {true, false}) {
        desktop.windows.setTitlesReadable(readable);
        for (const bool firstRun : {true, false}) {
            Application application(desktop.platform(), storage,
                                    {.translucentWindows = true, .showTrayIcon = false, .firstRun = firstRun});
            application.start();
            EXPECT_EQ(application.welcome(), nullptr) << "nothing to turn on";
            EXPECT_EQ(application.settingsWindow() != nullptr, firstRun);
        }
    }
}

// Where no tray has come a moment after the start, Settings opens in its place, but never over
// the prompt of the link that started Corvane: it follows once that link is handled. A tray that
// comes in time opens nothing.
TEST_F(ApplicationTest, WithoutATraySettingsOpensOnceThePromptInHandIsAnswered) {
    desktop.installChromeWithThreeProfiles();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    desktop.statusArea.setAvailable(false);
    const auto waited = [&](std::chrono::nanoseconds since) { return desktop.clock.now() >= since + Application::trayWait; };
    {
        Application application(desktop.platform(), storage,
                                {.translucentWindows = true, .showTrayIcon = true});
        const auto started = desktop.clock.now();
        application.start();
        application.delegate().openTestLink();
        ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen() && waited(started); }));
        EXPECT_EQ(application.settingsWindow(), nullptr) << "not over the prompt";
        application.prompt().panel()->close();
        ASSERT_TRUE(turnEventLoopUntil([&] { return application.settingsWindow() != nullptr; }));
        EXPECT_TRUE(application.settingsWindow()->isVisible());
    }
    Application application(desktop.platform(), storage,
                            {.translucentWindows = true, .showTrayIcon = true});
    const auto started = desktop.clock.now();
    application.start();
    desktop.statusArea.setAvailable(true);
    ASSERT_TRUE(turnEventLoopUntil([&] { return waited(started); }));
    EXPECT_EQ(application.settingsWindow(), nullptr) << "the tray came in time";
}

// "Send a test link" brings up the prompt for a sample link, even where a rule would open it.
TEST_F(ApplicationTest, TheTestLinkShowsThePrompt) {
    desktop.installChromeWithThreeProfiles();
    storage.setValue(u"enabledBrowsers"_s, QVariantList{u"com.google.Chrome"_s});
    Application application(desktop.platform(), storage,
                            {.translucentWindows = true, .showTrayIcon = false});
    application.store().setPinned({{u"example.com"_s, u"com.google.Chrome:Default"_s}});
    application.showSettingsWindow();
    auto* button = application.settingsWindow()->findChild<QPushButton*>(u"sendTestLink"_s);
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(turnEventLoopUntil([&] { return application.prompt().isOpen(); }));
    EXPECT_EQ(application.prompt().model()->url().absoluteString(), u"https://example.com/"_s);
    EXPECT_TRUE(desktop.apps.launches().isEmpty());
    application.prompt().panel()->close();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !application.delegate().isBusy(); }));
}
