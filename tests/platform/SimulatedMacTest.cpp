#include "QtPrinters.h"
#include "safari/AppleScript.h"
#include "sim/SimulatedMac.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The clock and the list are held by reference across the suspension, so both must outlive the
// task; the name is taken by value and lives in the coroutine frame. The label is built after the
// wake-up, so it records the clock's time at that moment.
QCoro::Task<> sleeper(Clock& clock, std::chrono::nanoseconds d, QStringList& order, QString name) {
    co_await clock.sleep(d);
    order.append(name + u'@' + QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count()));
}

// QCoro tasks start eagerly, so both sleeps are already pending before the first co_await. The
// longer one is requested first, which means the wake order can only come from the deadlines, not
// from the order of the calls.
QCoro::Task<> both(Clock& clock, QStringList& order) {
    auto slow = sleeper(clock, 300ms, order, u"slow"_s);
    auto fast = sleeper(clock, 100ms, order, u"fast"_s);
    co_await fast;
    co_await slow;
}

} // namespace

TEST(SimClock, SleepersWakeInDeadlineOrderAndTimeMovesToEachDeadline) {
    sim::SimClock clock;
    // Rewinds the clock to zero so that the labels read as plain offsets, such as fast@100.
    clock.advance(-clock.now());
    QStringList order;
    QCoro::waitFor(both(clock, order));
    EXPECT_EQ(order, (QStringList{u"fast@100"_s, u"slow@300"_s}));
    // Requests are logged in call order, unlike the wake-ups. The total adds up the requested
    // durations, 300 + 100 = 400 ms, although the overlapping sleeps move the clock only to 300
    // ms.
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::nanoseconds>{300ms, 100ms}));
    EXPECT_EQ(clock.totalSlept(), 400ms);
}

TEST(SimApps, LaunchesFinishAfterTheirTimeOrNever) {
    sim::SimulatedMac mac;
    // The launch time is 250 ms here; the next application has nullopt in that place and so never
    // finishes launching.
    mac.apps.install({u"org.example.Slow"_s, u"/Applications/Slow.app"_s, u"Slow"_s, QString(), 250ms, std::nullopt});
    mac.apps.install({u"org.example.Stuck"_s, u"/Applications/Stuck.app"_s, u"Stuck"_s, QString(), std::nullopt, std::nullopt});
    OpenConfiguration configuration;
    configuration.arguments = {u"--one"_s, u"two words"_s};
    ASSERT_TRUE(QCoro::waitFor(mac.apps.openApplication(u"/Applications/Slow.app"_s, configuration)));
    ASSERT_TRUE(QCoro::waitFor(mac.apps.openApplication(u"/Applications/Stuck.app"_s, {})));
    EXPECT_EQ(mac.apps.launches().first(), (sim::LaunchRecord{u"/Applications/Slow.app"_s, configuration}));

    auto slow = mac.apps.withApplicationID(u"org.example.Slow"_s);
    ASSERT_EQ(slow.size(), 1);
    EXPECT_FALSE(slow.first().isFinishedLaunching);
    EXPECT_EQ(slow.first().localizedName, u"Slow"_s);
    // Advancing by exactly the launch time is enough, so the boundary is inclusive. The state is
    // then looked up again by pid, because the earlier list was fetched before the clock moved.
    mac.clock.advance(250ms);
    EXPECT_TRUE(mac.apps.withPid(slow.first().pid)->isFinishedLaunching);
    mac.clock.advance(1h);
    EXPECT_FALSE(mac.apps.withApplicationID(u"org.example.Stuck"_s).first().isFinishedLaunching);

    // Without a new instance a running application is reused.
    ASSERT_TRUE(QCoro::waitFor(mac.apps.openApplication(u"/Applications/Slow.app"_s, {})));
    EXPECT_EQ(mac.apps.withApplicationID(u"org.example.Slow"_s).size(), 1);
    // With this flag the same path yields a second running instance, hence two entries for one
    // application ID.
    configuration.createsNewApplicationInstance = true;
    ASSERT_TRUE(QCoro::waitFor(mac.apps.openApplication(u"/Applications/Slow.app"_s, configuration)));
    EXPECT_EQ(mac.apps.withApplicationID(u"org.example.Slow"_s).size(), 2);

    const auto missing = QCoro::waitFor(mac.apps.openApplication(u"/Applications/None.app"_s, {}));
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().description.isEmpty());
}

TEST(SimApps, DefaultHandlers) {
    sim::SimulatedMac mac;
    mac.installSafari();
    const QUrl probe(u"https://example.com/"_s);
    // Installing a browser does not make it the handler; a scheme has no application until one is
    // set.
    EXPECT_EQ(mac.apps.applicationToOpen(probe), std::nullopt);
    mac.apps.setDefaultHandler(u"https"_s, u"com.apple.Safari"_s);
    EXPECT_EQ(mac.apps.applicationToOpen(probe), u"com.apple.Safari"_s);
    // This route takes an application's location instead of its ID, is awaited, and replaces the
    // handler set above.
    ASSERT_TRUE(QCoro::waitFor(mac.apps.setDefaultApplication(mac.apps.mainApplicationLocation(), u"https"_s)));
    EXPECT_EQ(mac.apps.applicationToOpen(probe), mac.apps.mainApplicationID());
}

class SimSafariTest : public testing::Test {
protected:
    // Safari is installed and then started before each test, which is why the tests can
    // dereference its pid directly.
    void SetUp() override {
        mac.installSafari();
        mac.apps.start(sim::SimSafari::applicationID);
    }
    // Builds the script that points a window's current tab at a link and brings that window to the
    // front. The engine compares the text strictly, so spacing and line breaks matter; the link
    // goes through AppleScript::literal to become a quoted string.
    std::expected<std::optional<QString>, AppleScriptError> setAddress(qint64 id, const QString& link) {
        return mac.appleScript.run(
            u"tell application id \"com.apple.Safari\"\n    set w to window id "_s + QString::number(id) +
            u"\n    set URL of current tab of w to "_s + AppleScript::literal(link) +
            u"\n    set index of w to 1\n    activate\nend tell"_s);
    }
    sim::SimulatedMac mac;
};

TEST_F(SimSafariTest, ScriptEngineRefusesEverythingButTheThreeScripts) {
    const qint64 id = mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    ASSERT_TRUE(setAddress(id, u"https://a.example/"_s));
    const QString good = mac.appleScript.runs().last();
    // Each of the first four entries alters the accepted script in one place: a trailing newline,
    // another index, an expression after the literal, an unclosed quote. QString(good) makes a
    // copy because replace edits in place.
    const QStringList bad = {
        good + u"\n"_s,
        QString(good).replace(u"set index of w to 1"_s, u"set index of w to 2"_s),
        QString(good).replace(u"\"https://a.example/\""_s, u"\"https://a.example/\" & (do shell script \"id\")"_s),
        QString(good).replace(u"\"https://a.example/\""_s, u"\"https://a.example/"_s),
        u"return 1"_s,
    };
    for (const QString& source : bad) {
        const auto result = mac.appleScript.run(source);
        ASSERT_FALSE(result) << source.toStdString();
        EXPECT_EQ(result.error().number, -2741);
    }
    EXPECT_EQ(mac.safari.window(id)->currentURL(), u"https://a.example/"_s);

    // The script is well formed but names a window that was not added, so it gets a different
    // error number from refused text.
    const auto unknown = setAddress(9999, u"https://b.example/"_s);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().number, -1728);
}

TEST_F(SimSafariTest, MinimizedWindowsAreListedButNotOnScreen) {
    const qint64 shown = mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    const qint64 minimized = mac.safari.addWindow(std::nullopt, u"Docs"_s, true);
    const auto windows = mac.windowServer.onScreenWindows();
    ASSERT_TRUE(windows);
    EXPECT_EQ(*windows, (QList<OnScreenWindow>{{*mac.safari.pid(), shown}}));
    // The window added last is listed first. Each row is the ID, a tab and the title; a window
    // without a profile shows just its page title, while the other joins both parts with a dash.
    const QString listing = u"%1\tDocs\n%2\tWork — Inbox"_s.arg(minimized).arg(shown);
    // The filter accepts visible or miniaturized windows, which is how the minimized one gets in
    // although the window server omits it. The text item delimiter joins the rows with line feeds.
    const auto run = mac.appleScript.run(
        u"set out to {}\ntell application id \"com.apple.Safari\"\n    repeat with w in windows\n        try\n            if (visible of w) or (miniaturized of w) then\n                set end of out to ((id of w) as text) & (character id 9) & (name of w)\n            end if\n        end try\n    end repeat\nend tell\nset AppleScript's text item delimiters to (character id 10)\nreturn out as text"_s);
    ASSERT_TRUE(run);
    // The first dereference unwraps the expected, the second the optional text that a script may
    // return.
    EXPECT_EQ(**run, listing);
}

TEST_F(SimSafariTest, PressingANewWindowItemOpensAWindowAfterTheDelay) {
    mac.safari.setProfiles({u"Work"_s});
    mac.safari.setNewWindowDelay(500ms);
    const AXElement app = mac.accessibility.applicationElement(*mac.safari.pid());
    const auto bar = mac.accessibility.copyAttribute(app, u"AXMenuBar"_s);
    ASSERT_TRUE(bar);
    const auto barItems = std::get<QList<AXElement>>(*mac.accessibility.copyAttribute(std::get<AXElement>(*bar), u"AXChildren"_s));
    // Index 2 is the File menu, after the Apple and application menus. A bar item's child is the
    // menu itself, so the items sit one level further down.
    const auto fileMenu = std::get<QList<AXElement>>(*mac.accessibility.copyAttribute(barItems[2], u"AXChildren"_s)).first();
    const auto items = std::get<QList<AXElement>>(*mac.accessibility.copyAttribute(fileMenu, u"AXChildren"_s));
    EXPECT_EQ(std::get<QString>(*mac.accessibility.copyAttribute(items[0], u"AXTitle"_s)), u"New Work Window"_s);
    ASSERT_TRUE(mac.accessibility.performAction(items[0], u"AXPress"_s));
    // The press succeeds at once, but the window appears only when the clock has passed the 500 ms
    // delay.
    EXPECT_TRUE(mac.safari.windows().isEmpty());
    mac.clock.advance(500ms);
    ASSERT_EQ(mac.safari.windows().size(), 1);
    EXPECT_EQ(mac.safari.windows().first().title(), u"Work — Start Page"_s);

    // The element is still held from before, yet the action now fails and is not recorded, so the
    // count of presses stays at one.
    mac.accessibility.setTrusted(false);
    EXPECT_EQ(mac.accessibility.performAction(items[0], u"AXPress"_s).error(), AXError::apiDisabled);
    EXPECT_EQ(mac.safari.presses().size(), 1);
}

// An argument is hidden if either side says private: the placeholder in the first message, the
// argument itself in the second. Revealing shows the text. With three placeholders and two
// arguments, the last placeholder is left in the output as written.
TEST(LogMessage, PrivateArgumentsAreRedactedUnlessRevealed) {
    const LogMessage message{logSubsystem, u"Links"_s, LogLevel::debug,
                             u"Link from %{public}s in “%{private}s”, %{public}s"_s,
                             {LogArgument::publicText(u"com.example.Mail"_s),
                              LogArgument::publicText(u"Work — Inbox"_s)}};
    EXPECT_EQ(message.render(false), u"Link from com.example.Mail in “<private>”, %{public}s"_s);
    EXPECT_EQ(message.render(true), u"Link from com.example.Mail in “Work — Inbox”, %{public}s"_s);
    const LogMessage markedPrivate{{}, {}, LogLevel::error, u"t=%{public}s"_s,
                                   {LogArgument::privateText(u"secret"_s)}};
    EXPECT_EQ(markedPrivate.render(false), u"t=<private>"_s);
}

TEST(LogMessage, ListsAreWrittenAsListLiterals) {
    EXPECT_EQ(LogArgument::publicList({}).text, u"[]"_s);
    EXPECT_EQ(LogArgument::publicList({u"Work"_s, u"Say \"hi\" \\ bye"_s}).text,
              u"[\"Work\", \"Say \\\"hi\\\" \\\\ bye\"]"_s);
    EXPECT_FALSE(LogArgument::publicList({u"x"_s}).isPrivate);
}
