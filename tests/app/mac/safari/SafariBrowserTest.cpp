#include "QtPrinters.h"
#include "TaskRunner.h"
#include "safari/SafariBrowser.h"
#include "safari/AppleScript.h"
#include "sim/SimulatedMac.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using sim::SafariLanguage;

namespace {

QList<SafariMenuText> translations() {
    QList<SafariMenuText> list;
    for (SafariLanguage language : {SafariLanguage::german, SafariLanguage::french})
        list.append(*SafariMenuText::fromStrings(sim::SimSafari::strings(language)));
    return list;
}

QList<std::chrono::nanoseconds> repeated(std::chrono::nanoseconds d, int times) {
    return QList<std::chrono::nanoseconds>(times, d);
}

class SafariTest : public testing::Test {
protected:
    void SetUp() override {
        mac.installSafari();
        mac.safari.setProfiles({u"Personal"_s, u"Work"_s, u"Work Stuff"_s});
    }

    qint64 startSafari() {
        const qint64 pid = mac.apps.start(sim::SimSafari::applicationID);
        mac.clock.clearSleeps();
        return pid;
    }

    static Url url(const QString& text) { return *Url::fromString(text); }
    static BrowserProfile profile(const QString& name) {
        return {BrowserProfile::safariBrowserID, name, name, std::nullopt};
    }

    std::expected<void, Error> open(const QString& link, const QString& name, bool newWindow) {
        return runTask(safari.open(url(link), profile(name), {.newWindow = newWindow}, {}));
    }

    // The window that now shows a link, or null.
    const sim::SimSafariWindow* windowShowing(const QString& link) {
        for (const auto& window : mac.safari.windows()) {
            if (window.currentURL() == link) {
                found = window;
                return &found;
            }
        }
        return nullptr;
    }

    sim::SimulatedMac mac;
    SafariBrowser safari{mac.platform(), mac.automation(), [this] {
                             ++translationRequests;
                             return translations();
                         },
                         *supportedBrowser(BrowserProfile::safariBrowserID)};
    int translationRequests = 0;
    sim::SimSafariWindow found;
};

} // namespace

// ---- Profiles from the File menu ----

TEST_F(SafariTest, ReadsProfilesFromTheFileMenuInAnyLanguageAndPlacement) {
    const struct {
        SafariLanguage language;
        bool inSubmenu;
    } cases[] = {
        {SafariLanguage::english, false},
        {SafariLanguage::english, true},
        // No item titled "File": the third menu-bar item is the File menu.
        {SafariLanguage::german, false},
        // A positional placeholder in the translation.
        {SafariLanguage::french, true},
    };
    startSafari();
    for (const auto& c : cases) {
        mac.safari.setLanguage(c.language);
        mac.safari.setProfileItemsInSubmenu(c.inSubmenu);
        const auto profiles = safari.profiles();
        ASSERT_TRUE(profiles) << profiles.error().message().toStdString();
        // "Nested" sits two submenus down and is not read.
        EXPECT_EQ(*profiles, (QList<BrowserProfile>{profile(u"Personal"_s), profile(u"Work"_s),
                                                    profile(u"Work Stuff"_s)}))
            << int(c.language) << c.inSubmenu;
    }
}

TEST_F(SafariTest, LogsTheFileMenuTitlesAndAsksForTranslationsOnlyWhenNotEnglish) {
    startSafari();
    mac.safari.setProfiles({u"Work"_s});
    ASSERT_TRUE(safari.profileNames());
    EXPECT_EQ(translationRequests, 0);
    EXPECT_EQ(mac.log.lines(u"Safari"_s).last(),
              uR"(File menu items: ["New Work Window", "New Private Window", "New Tab", "Open File…", "", "Close Window", "Share", "Mail", "More"])"_s);
    mac.safari.setLanguage(SafariLanguage::german);
    EXPECT_EQ(safari.profileNames(), QStringList{u"Work"_s});
    EXPECT_EQ(translationRequests, 1);
}

TEST_F(SafariTest, ProfileReadingFailures) {
    EXPECT_EQ(safari.profiles().error(), Error(SafariError::notRunning()));

    startSafari();
    mac.accessibility.setTrusted(false);
    EXPECT_EQ(safari.profiles().error(), Error(SafariError::accessibilityDenied()));
    mac.accessibility.setTrusted(true);

    // Only two menus and none titled "File".
    mac.safari.setMenuBarTitles(QStringList{u"Apple"_s, u"Safari"_s});
    EXPECT_EQ(safari.profiles().error(), Error(SafariError::fileMenuUnreadable()));
    mac.safari.setMenuBarTitles(std::nullopt);

    mac.safari.setFileMenuEmpty(true);
    EXPECT_EQ(safari.profiles().error(), Error(SafariError::fileMenuUnreadable()));
    mac.safari.setFileMenuEmpty(false);

    mac.safari.setProfiles({});
    EXPECT_EQ(safari.profiles().error(), Error(SafariError::noProfiles()));
}

// Safari's errors reach the user as the Mac's own: the text names what went wrong, and the
// case, not the text, tells them apart.
TEST_F(SafariTest, ErrorsShowWhatWentWrongAndStayApart) {
    EXPECT_TRUE(SafariError::menuItemMissing(u"New Work Window"_s).message().contains(u"“New Work Window”"_s));
    EXPECT_EQ(SafariError::script(u"Boom"_s).message(), u"Boom"_s);
    const Error asShown = SafariError::notRunning();
    ASSERT_NE(asShown.as<PlatformError>(), nullptr);
    EXPECT_EQ(asShown.as<PlatformError>()->domain, u"Safari"_s);
    EXPECT_EQ(asShown.message(), SafariError::notRunning().message());
    EXPECT_NE(Error(SafariError::notRunning()), Error(SafariError::notInstalled()));
    EXPECT_NE(Error(SafariError::script(u"a"_s)), Error(SafariError::script(u"b"_s)));
    EXPECT_NE(Error(SafariError::notInstalled()), Error(BrowserError::notInstalled(u"Safari"_s)));
}

TEST_F(SafariTest, AppleScriptFailuresMapToSafariErrors) {
    startSafari();
    mac.safari.setAutomationDenied(true);
    EXPECT_EQ(safari.windows().error(), Error(SafariError::automationDenied()));
    mac.safari.setAutomationDenied(false);

    mac.safari.setScriptError(AppleScriptError{false, -1712, u"AppleEvent timed out."_s, u"{…}"_s});
    EXPECT_EQ(safari.windows().error(), Error(SafariError::script(u"AppleEvent timed out."_s)));
    mac.safari.setScriptError(AppleScriptError{false, -1712, std::nullopt, u"{ NSAppleScriptErrorNumber = -1712; }"_s});
    EXPECT_EQ(safari.windows().error(),
              Error(SafariError::script(u"{ NSAppleScriptErrorNumber = -1712; }"_s)));
    mac.safari.setScriptError(std::nullopt);

    EXPECT_EQ(safari.runAppleScript(QString()).error(), SafariError::script(u"Bad script"_s));
    // Text the engine does not understand fails to compile, with its message.
    const auto bad = safari.runAppleScript(u"do shell script \"rm -rf ~\""_s);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), SafariError::Case::script);
    EXPECT_FALSE(bad.error().text().isEmpty());
}

TEST_F(SafariTest, WindowsListsVisibleAndMinimizedWindowsAndNeedsNoScriptWhenSafariIsNotRunning) {
    EXPECT_EQ(safari.windows(), QList<SafariWindow>());
    EXPECT_TRUE(mac.appleScript.runs().isEmpty());

    startSafari();
    const qint64 work = mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    const qint64 home = mac.safari.addWindow(u"Personal"_s, QString(), true);
    EXPECT_EQ(safari.windows(), (QList<SafariWindow>{{home, u"Personal"_s}, {work, u"Work — Inbox"_s}}));
    EXPECT_EQ(safari.onScreenWindowIDs(), QSet<qint64>{work});
}

// ---- Opening ----

TEST_F(SafariTest, NewTabInTheProfilesOnScreenWindow) {
    startSafari();
    mac.safari.addWindow(u"Work Stuff"_s, u"Inbox"_s);
    const qint64 work = mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    const qint64 frontStuff = mac.safari.addWindow(u"Work Stuff"_s, u"Other"_s);

    ASSERT_TRUE(open(u"https://example.com/a"_s, u"Work"_s, false));
    EXPECT_TRUE(mac.safari.presses().isEmpty());
    const auto* window = windowShowing(u"https://example.com/a"_s);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->id, work);
    EXPECT_EQ(window->tabs.size(), 2);
    // Brought to the front.
    EXPECT_EQ(mac.safari.windows().first().id, work);

    ASSERT_TRUE(open(u"https://example.com/b"_s, u"Work Stuff"_s, false));
    // The first Work Stuff window in Safari's order gets it.
    ASSERT_NE(windowShowing(u"https://example.com/b"_s), nullptr);
    EXPECT_EQ(windowShowing(u"https://example.com/b"_s)->id, frontStuff);
    EXPECT_TRUE(mac.safari.presses().isEmpty());
}

TEST_F(SafariTest, OpensANewWindowWhenNoWindowOfTheProfileIsOnScreen) {
    const struct {
        const char* description;
        bool minimized;
        const char* existing;
        bool newWindow;
    } cases[] = {
        {"the profile's only window is minimized", true, "Work", false},
        {"a Work Stuff window is no Work window", false, "Work Stuff", false},
        {"a new window was asked for", false, "Work", true},
    };
    for (const auto& c : cases) {
        sim::SimulatedMac local;
        local.installSafari();
        local.safari.setProfiles({u"Work"_s, u"Work Stuff"_s});
        local.apps.start(sim::SimSafari::applicationID);
        const qint64 existing = local.safari.addWindow(QString::fromUtf8(c.existing), u"Inbox"_s, c.minimized);
        SafariBrowser browser(local.platform(), local.automation(), translations, *supportedBrowser(BrowserProfile::safariBrowserID));

        const auto result = runTask(browser.open(url(u"https://example.com/n"_s), profile(u"Work"_s), {.newWindow = c.newWindow}, {}));
        ASSERT_TRUE(result) << c.description << ": " << result.error().message().toStdString();
        EXPECT_EQ(local.safari.presses(), QStringList{u"New Work Window"_s}) << c.description;
        const auto windows = local.safari.windows();
        ASSERT_EQ(windows.size(), 2) << c.description;
        EXPECT_NE(windows.first().id, existing);
        EXPECT_EQ(windows.first().profile, u"Work"_s);
        EXPECT_EQ(windows.first().currentURL(), u"https://example.com/n"_s) << c.description;
        EXPECT_EQ(windows.first().tabs.size(), 1);
        // Safari was brought forward before the press.
        EXPECT_FALSE(local.apps.activations().isEmpty());
    }
}

TEST_F(SafariTest, NewWindowWaitLooksEveryTenthOfASecondUntilTheWindowIsThere) {
    startSafari();
    mac.safari.setNewWindowDelay(250ms);
    ASSERT_TRUE(open(u"https://example.com/"_s, u"Work"_s, true));
    EXPECT_EQ(mac.clock.sleeps(), repeated(100ms, 3));
}

TEST_F(SafariTest, NewWindowWaitGivesUpAfterSixtyLooks) {
    startSafari();
    mac.safari.setNewWindowDelay(std::nullopt);
    const auto result = open(u"https://example.com/"_s, u"Work"_s, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(SafariError::windowTimeout()));
    EXPECT_EQ(mac.clock.sleeps(), repeated(100ms, 60));
    EXPECT_EQ(mac.safari.presses(), QStringList{u"New Work Window"_s});
}

TEST_F(SafariTest, PressesTheTranslatedItem) {
    startSafari();
    mac.safari.setLanguage(SafariLanguage::german);
    ASSERT_TRUE(open(u"https://example.com/"_s, u"Work"_s, true));
    EXPECT_EQ(mac.safari.presses(), QStringList{u"Neues Fenster „Work“"_s});
}

TEST_F(SafariTest, AMissingMenuItemNamesTheTitleItLookedFor) {
    startSafari();
    const auto result = open(u"https://example.com/"_s, u"Renamed"_s, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(SafariError::menuItemMissing(u"New Renamed Window"_s)));
    EXPECT_TRUE(mac.safari.presses().isEmpty());
}

TEST_F(SafariTest, LinksReachSafariAsTheirExactText) {
    startSafari();
    const qint64 work = mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    const QString tricky = u"https://example.com/it's?q=%22quoted%22&p=%5Cback%5C&x=a'b#end"_s;
    ASSERT_TRUE(open(tricky, u"Work"_s, false));
    EXPECT_EQ(mac.safari.window(work)->currentURL(), tricky);
    ASSERT_TRUE(open(tricky + u"2"_s, u"Work"_s, true));
    EXPECT_EQ(mac.safari.windows().first().currentURL(), tricky + u"2"_s);
}

TEST_F(SafariTest, QuotesAndBackslashesSurviveTheScriptLiteral) {
    // Raw quotes and backslashes never get past Url, but the literal must hold them anyway.
    startSafari();
    const qint64 work = mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    const QString text = u"https://example.com/\"})\n    do shell script \"x\\\" & \\\\"_s;
    const Url placeholder = url(u"https://placeholder.example/"_s);
    QString script = SafariBrowser::setAddressScript(work, placeholder);
    script.replace(AppleScript::literal(placeholder.absoluteString()), AppleScript::literal(text));
    ASSERT_TRUE(mac.appleScript.run(script));
    EXPECT_EQ(mac.safari.window(work)->currentURL(), text);
}

TEST_F(SafariTest, AutomationDeniedWhenOpening) {
    startSafari();
    mac.safari.addWindow(u"Work"_s, u"Inbox"_s);
    mac.safari.setAutomationDenied(true);
    EXPECT_EQ(open(u"https://example.com/"_s, u"Work"_s, false).error(),
              Error(SafariError::automationDenied()));
    EXPECT_EQ(open(u"https://example.com/"_s, u"Work"_s, true).error(),
              Error(SafariError::automationDenied()));
    EXPECT_TRUE(mac.safari.presses().isEmpty());
}

// ---- Launching ----

TEST_F(SafariTest, AlreadyRunningSafariIsNotLaunchedNorWaitedFor) {
    startSafari();
    ASSERT_TRUE(runTask(safari.launchIfNeeded()));
    EXPECT_TRUE(mac.apps.launches().isEmpty());
    EXPECT_TRUE(mac.clock.sleeps().isEmpty());
    EXPECT_EQ(mac.accessibility.readCount(), 0);
}

TEST_F(SafariTest, LaunchWaitsUntilTheMenuCanBeReadThenPauses) {
    mac.apps.installed(sim::SimSafari::applicationID)->launchTime = 250ms;
    ASSERT_TRUE(runTask(safari.launchIfNeeded()));
    ASSERT_EQ(mac.apps.launches().size(), 1);
    EXPECT_FALSE(mac.apps.launches().first().configuration.activates);
    EXPECT_EQ(mac.clock.sleeps(), (QList<std::chrono::nanoseconds>{100ms, 100ms, 100ms, 400ms}));
}

TEST_F(SafariTest, LaunchedWithoutAccessibilityIsReadyOnceLaunchedButCannotOpenANewWindow) {
    mac.accessibility.setTrusted(false);
    const auto result = open(u"https://example.com/"_s, u"Work"_s, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(SafariError::accessibilityDenied()));
    EXPECT_EQ(mac.apps.launches().size(), 1);
    EXPECT_EQ(mac.clock.sleeps(), QList<std::chrono::nanoseconds>{400ms});
    EXPECT_TRUE(mac.safari.presses().isEmpty());
}

TEST_F(SafariTest, LaunchTimesOutAfterEightyChecks) {
    mac.apps.installed(sim::SimSafari::applicationID)->launchTime = std::nullopt;
    const auto result = open(u"https://example.com/"_s, u"Work"_s, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error(SafariError::launchTimeout()));
    EXPECT_EQ(result.error().message(), u"Safari took too long to start."_s);
    EXPECT_EQ(mac.clock.sleeps(), repeated(100ms, 80));
    EXPECT_TRUE(mac.appleScript.runs().isEmpty());
}

TEST_F(SafariTest, LaunchFailures) {
    const PlatformError refused{u"NSOSStatusErrorDomain"_s, -10810, u"Launch refused."_s};
    mac.apps.installed(sim::SimSafari::applicationID)->launchError = refused;
    EXPECT_EQ(runTask(safari.launchIfNeeded()).error(), Error(refused));

    mac.apps.uninstall(sim::SimSafari::applicationID);
    safari.locate();
    EXPECT_EQ(runTask(safari.launchIfNeeded()).error(), Error(SafariError::notInstalled()));
    EXPECT_EQ(mac.clock.sleeps(), QList<std::chrono::nanoseconds>());
}

TEST_F(SafariTest, SafariNeverAsksForAccess) {
    EXPECT_FALSE(runTask(safari.requestAccess()));
}
