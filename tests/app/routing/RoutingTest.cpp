#include "ChromeProfiles.h"
#include "LinuxTestDesktop.h"
#include "QtPrinters.h"
#include "RoutingDoubles.h"
#include "RefusingChooser.h"
#include "TaskRunner.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/Alerts.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/ProfileRefresher.h"
#include "kit/InMemoryStorage.h"

#include <QClipboard>
#include <QScopeGuard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chromeID = u"com.google.Chrome"_s;
const QString firefoxID = BrowserProfile::firefoxBrowserID;
const QString chromeEntry = LinuxTestDesktop::entryLocation(LinuxTestDesktop::chromeID);
const QString firefoxEntry = LinuxTestDesktop::entryLocation(LinuxTestDesktop::firefoxID);
// What a program that can't be started fails with.
const PlatformError cantStart{u"corvane.linux"_s, 3, u"“Google Chrome” couldn’t be started (No such file or directory)."_s};

BrowserProfile chrome(const QString& dir, const QString& name, std::optional<QString> detail = {}) {
    return {chromeID, dir, name, std::move(detail)};
}

class Routing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        desktop.installChromeWithThreeProfiles();
        storage.setValue(u"version"_s, qint64(2));
        storage.setValue(u"enabledBrowsers"_s, QVariantList{chromeID});
        store = std::make_unique<Store>(storage);
        refresher = std::make_unique<ProfileRefresher>(*store, registry, desktop.log);
        delegate = std::make_unique<AppDelegate>(desktop.platform(), *store, registry, *refresher,
                                                 prompter, alerts);
        QObject::connect(delegate.get(), &AppDelegate::linkHandled, [this] { ++handled; });
    }

    void writeLocalState(const QList<SimChromeProfile>& profiles) {
        writeChromeProfiles(LinuxTestDesktop::chromeLocalState(home.path()), profiles);
    }

    void link(const QString& text, std::optional<qint64> pid = std::nullopt) {
        delegate->handleGetURL({text, pid});
    }
    static bool waitFor(const std::function<bool()>& done) { return turnEventLoopUntil(done); }
    QList<QStringList> chromeLaunches() const {
        QList<QStringList> arguments;
        for (const auto& launch : desktop.apps.launches())
            arguments.append(launch.configuration.arguments);
        return arguments;
    }
    // A running app with a front window titled `title`.
    qint64 sourceApp(const QString& applicationID, const QString& name, const QString& title) {
        return desktop.startWithWindow(applicationID, name, title);
    }

    QTemporaryDir home;
    LinuxTestDesktop desktop{home.path()};
    RefusingChooser chooser;
    BrowserRegistry registry{desktop.platform(), chooser};
    InMemoryStorage storage;
    std::unique_ptr<Store> store;
    ScriptedPrompter prompter;
    ScriptedAlerts alerts;
    std::unique_ptr<ProfileRefresher> refresher;
    std::unique_ptr<AppDelegate> delegate;
    int handled = 0;
};

} // namespace

TEST_F(Routing, LinksWaitForThePromptAndAreHandledInOrder) {
    link(u"https://one.example/"_s);
    link(u"https://two.example/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(prompter.shown.size(), 1);
    // The open prompt counts the links behind it, one that arrives while it is open too.
    EXPECT_EQ(prompter.current->waiting(), 1);
    link(u"https://three.example/"_s);
    EXPECT_EQ(prompter.current->waiting(), 2);
    EXPECT_EQ(delegate->queue().size(), 2);
    EXPECT_TRUE(delegate->isBusy());
    // The first link ever has nothing behind a suggestion; the next one has the choice made.
    EXPECT_EQ(prompter.shown[0].suggested, std::nullopt);

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitFor([&] { return prompter.open; }));
        prompter.answer(Choice{prompter.shown.last().profiles[1], false, false, false});
        ASSERT_TRUE(waitFor([&] { return handled == i + 1; }));
    }
    EXPECT_EQ(prompter.shown[0].url, u"https://one.example/"_s);
    EXPECT_EQ(prompter.shown[2].url, u"https://three.example/"_s);
    EXPECT_EQ(prompter.shown[1].suggested, chrome(u"Profile 1"_s, u"Home"_s));
    EXPECT_EQ(prompter.shown[2].waiting, 0);
    EXPECT_EQ(chromeLaunches(), (QList<QStringList>{
                                    {u"--profile-directory=Profile 1"_s, u"https://one.example/"_s},
                                    {u"--profile-directory=Profile 1"_s, u"https://two.example/"_s},
                                    {u"--profile-directory=Profile 1"_s, u"https://three.example/"_s}}));
    EXPECT_FALSE(delegate->isBusy());
}

TEST_F(Routing, PromptShowsProfilesDetailsSuggestionAndOffer) {
    const qint64 pid = sourceApp(u"org.example.Mail.desktop"_s, u"Mail"_s, u"Inbox — Home"_s);
    link(u"https://docs.example.com/x"_s, pid);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    const auto& shown = prompter.shown.first();
    EXPECT_EQ(shown.profiles.size(), 3);
    EXPECT_EQ(shown.details.value(chrome(u"Default"_s, u"Work"_s).id()), u"jane@work.example"_s);
    EXPECT_FALSE(shown.details.contains(chrome(u"Profile 1"_s, u"Home"_s).id()));
    EXPECT_EQ(shown.browserIcons, 0) << "one browser: no icons";
    EXPECT_EQ(shown.suggested, chrome(u"Profile 1"_s, u"Home"_s)) << "the title names Home";
    EXPECT_EQ(shown.selection, 1);
    ASSERT_TRUE(shown.offer);
    EXPECT_EQ(*shown.offer, (AppPinOffer{u"Mail"_s, u"Home"_s}));

    // Choosing with both rules ticked records them before the browser opens.
    prompter.answer(Choice{shown.profiles[1], true, true, true});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(store->pinned().value(u"docs.example.com"_s), u"com.google.Chrome:Profile 1"_s);
    EXPECT_EQ(store->appPins().size(), 1);
    EXPECT_EQ(chromeLaunches().last(), (QStringList{u"--profile-directory=Profile 1"_s, u"--new-window"_s,
                                                    u"https://docs.example.com/x"_s}));
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_FALSE(delegate->lastLink()->pin);
    const QStringList lines = desktop.log.lines(u"Links"_s);
    EXPECT_TRUE(lines.contains(u"Link from org.example.Mail.desktop"_s));
    EXPECT_TRUE(lines.contains(u"Source window title: <private>"_s));
    EXPECT_TRUE(lines.contains(u"Google Chrome profiles: [\"Work\", \"Home\", \"Work\"]"_s));
}

TEST_F(Routing, ARuleOpensAtOnceAndAltBringsThePromptBack) {
    delegate->store().setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 2"_s}});
    delegate->store().setDefaultNewWindow(true);
    link(u"https://www.example.com/a"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(chromeLaunches().last(), (QStringList{u"--profile-directory=Profile 2"_s, u"--new-window"_s,
                                                    u"https://www.example.com/a"_s}));
    EXPECT_FALSE(delegate->store().hasHistory()) << "a rule records nothing";
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_EQ(delegate->lastLink()->pin, Pin::site(u"example.com"_s, u"com.google.Chrome:Profile 2"_s));

    desktop.input.setModifierFlags(Modifier::option);
    link(u"https://www.example.com/b"_s);
    desktop.input.setModifierFlags({}); // Alt counts when the link arrives, not later
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(delegate->store().pinned().size(), 1);

    // A prompt closed without a choice (a stray click, Escape) leaves its link to choose again,
    // so a one-time link is not lost; nothing opened and no rule answered for it.
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_EQ(delegate->lastLink()->request.url.absoluteString(), u"https://www.example.com/b"_s);
    EXPECT_FALSE(delegate->lastLink()->profile);
    EXPECT_FALSE(delegate->lastLink()->pin);
    // Nor does it take away the rule of the link a rule opened just before: it can still be
    // forgotten.
    ASSERT_TRUE(delegate->lastRuleLink());
    EXPECT_EQ(delegate->lastRuleLink()->pin, Pin::site(u"example.com"_s, u"com.google.Chrome:Profile 2"_s));
    const qsizetype launched = desktop.apps.launches().size();
    delegate->chooseAgain();
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(prompter.shown.last().url, u"https://www.example.com/b"_s);
    prompter.answer(Choice{prompter.shown.last().profiles[1], false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 3; }));
    EXPECT_EQ(desktop.apps.launches().size(), launched + 1);
    EXPECT_EQ(chromeLaunches().last().last(), u"https://www.example.com/b"_s);
}

// Where the desktop hides held keys, "Ask for the Next Link" (the menu's, or corvane
// --ask-next) brings the prompt past a rule for the next link only, and only for a minute.
TEST_F(Routing, AskingForTheNextLinkBringsThePromptPastARuleOnce) {
    delegate->store().setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 2"_s}});
    delegate->askNextLink();
    EXPECT_TRUE(delegate->asksNextLink());
    link(u"https://www.example.com/asked"_s);
    EXPECT_FALSE(delegate->asksNextLink()) << "taken by the link that came";
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    link(u"https://www.example.com/next"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(prompter.shown.size(), 1) << "the link after it goes by the rule";

    delegate->askNextLink();
    desktop.clock.advance(AppDelegate::askNextLifetime);
    EXPECT_FALSE(delegate->asksNextLink());
    link(u"https://www.example.com/late"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 3; }));
    EXPECT_EQ(prompter.shown.size(), 1) << "a request a minute old has lapsed";
    EXPECT_EQ(chromeLaunches().last().last(), u"https://www.example.com/late"_s);
}

// Where the window manager keeps Alt+click for itself, the user picks another modifier: that
// one brings the prompt past a rule, and Alt no longer does. A stored name the desktop
// doesn't offer falls back to its default.
TEST_F(Routing, TheChosenModifierBringsThePromptPastARule) {
    DesktopConventions openboxLike = desktop.platform().conventions;
    openboxLike.promptModifiers = {{Modifier::super, u"Super"_s}, {Modifier::shift, u"Shift"_s}};
    Platform& p = desktop.platform();
    Platform platform{p.windows,    p.workspace, p.runningApplications, p.eventState,
                      p.keyboardLayout, p.loginItem, p.log, p.clock, p.fileSystem, p.windowActivation, openboxLike,
                      p.windowPresence, p.statusArea};
    delegate = std::make_unique<AppDelegate>(platform, *store, registry, *refresher, prompter, alerts);
    const auto beforePlatformGoes = qScopeGuard([this] { delegate.reset(); });
    QObject::connect(delegate.get(), &AppDelegate::linkHandled, [this] { ++handled; });
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 2"_s}});

    struct Case {
        std::optional<QString> stored;
        Modifiers held;
        bool prompts;
    };
    const Case cases[] = {
        {std::nullopt, Modifier::super, true},  // the desktop's default here
        {std::nullopt, Modifier::option, false},
        {u"shift"_s, Modifier::shift, true},
        {u"shift"_s, Modifier::super, false},
        {u"option"_s, Modifier::option, false},  // not offered here: the default holds
        {u"option"_s, Modifier::super, true},
    };
    int expectedHandled = 0;
    for (const Case& c : cases) {
        store->setPromptModifier(c.stored);
        desktop.input.setModifierFlags(c.held);
        const qsizetype prompts = prompter.shown.size();
        link(u"https://example.com/"_s);
        desktop.input.setModifierFlags({});
        if (c.prompts) {
            ASSERT_TRUE(waitFor([&] { return prompter.open; }));
            prompter.answer(std::nullopt);
        }
        ASSERT_TRUE(waitFor([&] { return handled == expectedHandled + 1; }));
        ++expectedHandled;
        EXPECT_EQ(prompter.shown.size() - prompts, c.prompts ? 1 : 0)
            << c.stored.value_or(u"default"_s).toStdString() << " held " << int(c.held);
    }
}

// A link wrapped by Outlook's Safe Links goes by the rule of the site inside it, but opens as it
// came, so that the redirector still checks it at the click; turned off, the wrapped link is
// routed as it came. The prompt is for the link inside and knows the link as it came.
TEST_F(Routing, AWrappedLinkIsRoutedByTheLinkItCarriesAndOpensAsItCame) {
    store->setPinned({{u"github.com"_s, u"com.google.Chrome:Profile 2"_s}});
    const QString wrapped =
        u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fgithub.com%2Forg%2Frepo&data=05%7C01&reserved=0"_s;
    link(wrapped);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(chromeLaunches().last(), (QStringList{u"--profile-directory=Profile 2"_s, wrapped}));
    EXPECT_TRUE(desktop.log.lines(u"Links"_s).contains(
        u"Unwrapped a link from eur01.safelinks.protection.outlook.com"_s));

    const QString other =
        u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fdocs.example.com%2Fx&data=1"_s;
    link(other);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(prompter.shown.last().url, u"https://docs.example.com/x"_s);
    ASSERT_TRUE(prompter.current->cameAs());
    EXPECT_EQ(*prompter.current->cameAs(), other);
    EXPECT_TRUE(prompter.current->opensThroughRedirector());
    EXPECT_EQ(prompter.current->linkToOpen(), other);
    prompter.answer(Choice{prompter.shown.last().profiles[0], false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(chromeLaunches().last().last(), other);
    EXPECT_EQ(store->siteChoices().keys(), QStringList{u"docs.example.com"_s});

    store->setUnwrapsLinks(false);
    link(wrapped);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(prompter.shown.last().url, wrapped);
    EXPECT_FALSE(prompter.current->cameAs());
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 3; }));
}

// What a wrapped link's browser gets, by the two options: the link as it came unless the user
// chose to skip the redirector's check, and trackers come off only the link inside, which alone
// can lose them (a redirector's link is signed).
TEST_F(Routing, AWrappedLinkOpensInsideOnlyWhenTheUserChoseThat) {
    store->setPinned({{u"youtube.com"_s, u"com.google.Chrome:Profile 2"_s}});
    const QString wrapped = u"https://www.google.com/url?q=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3Dx%26si%3Dab&sa=D"_s;
    const struct {
        bool opensInside;
        bool stripsTracking;
        QString opened;
    } cases[] = {
        {false, false, wrapped},
        {false, true, wrapped},
        {true, false, u"https://www.youtube.com/watch?v=x&si=ab"_s},
        {true, true, u"https://www.youtube.com/watch?v=x"_s},
    };
    int round = 0;
    for (const auto& c : cases) {
        store->setOpensUnwrappedLinks(c.opensInside);
        store->setStripsTracking(c.stripsTracking);
        link(wrapped);
        ASSERT_TRUE(waitFor([&] { return handled == round + 1; }));
        EXPECT_EQ(chromeLaunches().last(), (QStringList{u"--profile-directory=Profile 2"_s, c.opened}))
            << "inside " << c.opensInside << ", tracking " << c.stripsTracking;
        ++round;
    }
}

// The prompt's choice and the rules it makes are those of the site inside the wrapper, not the
// redirector's.
TEST_F(Routing, ChoicesAndRulesFromAWrappedLinkAreTheInnerSites) {
    link(u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fwww.github.com%2Fa&data=1"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{prompter.shown.last().profiles[1], false, true, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(store->pinned().keys(), QStringList{u"github.com"_s});
    EXPECT_EQ(store->siteChoices().keys(), QStringList{u"github.com"_s});
    EXPECT_EQ(store->domainChoices().keys(), QStringList{u"github.com"_s});
}

// Tracking parameters come off only when the user asked, and the prompt keeps the link as it
// came.
TEST_F(Routing, TrackingParametersComeOffWhenAskedFor) {
    const QString tracked = u"https://shop.example/p?id=7&fbclid=IwAR0&utm_source=mail"_s;
    link(tracked);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(prompter.shown.last().url, tracked) << "off by default";
    EXPECT_FALSE(prompter.current->cameAs());
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));

    store->setStripsTracking(true);
    link(tracked);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(prompter.shown.last().url, u"https://shop.example/p?id=7&utm_source=mail"_s);
    ASSERT_TRUE(prompter.current->cameAs());
    EXPECT_EQ(*prompter.current->cameAs(), tracked);
    EXPECT_TRUE(prompter.current->trackersRemoved());
    prompter.answer(Choice{prompter.shown.last().profiles[0], false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(chromeLaunches().last().last(), u"https://shop.example/p?id=7&utm_source=mail"_s);
}

// A private answer of the prompt (Ctrl with a digit) opens a private window and remembers
// nothing; a private site rule opens one at once.
TEST_F(Routing, APrivateOpenAsksForAPrivateWindowAndRemembersNothing) {
    link(u"https://bank.example/login"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{prompter.shown.last().profiles[1], false, false, false, true});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    const sim::LaunchRecord& launch = desktop.apps.launches().last();
    EXPECT_EQ(launch.configuration.arguments,
              (QStringList{u"--profile-directory=Profile 1"_s, u"--incognito"_s, u"https://bank.example/login"_s}));
    EXPECT_EQ(launch.configuration.privateWindowSwitch, u"--incognito"_s);
    EXPECT_FALSE(store->hasHistory());
    EXPECT_TRUE(store->pinned().isEmpty());

    store->setPinned({{u"bank.example"_s, u"com.google.Chrome:Profile 2"_s}});
    store->setPrivateSites({u"bank.example"_s});
    link(u"https://bank.example/statements"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(chromeLaunches().last(), (QStringList{u"--profile-directory=Profile 2"_s, u"--incognito"_s,
                                                    u"https://bank.example/statements"_s}));
    EXPECT_FALSE(store->hasHistory());
}

// The desktop's activation token that came with a link goes to the browser that opens it, by
// rule, through the prompt, or without a profile; a link that came without one passes none.
TEST_F(Routing, TheActivationTokenReachesTheBrowser) {
    delegate->store().setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 2"_s}});
    delegate->handleGetURL({u"https://example.com/rule"_s, std::nullopt, u"token-rule"_s});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(desktop.apps.launches().last().configuration.activationToken, u"token-rule"_s);

    delegate->handleGetURL({u"https://elsewhere.example/"_s, std::nullopt, u"token-prompt"_s});
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{prompter.shown.last().profiles[1], false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(desktop.apps.launches().last().configuration.activationToken, u"token-prompt"_s);

    link(u"https://example.com/none"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 3; }));
    EXPECT_EQ(desktop.apps.launches().last().configuration.activationToken, QString());

    delegate->store().setHiddenProfiles({u"com.google.Chrome:Default"_s, u"com.google.Chrome:Profile 1"_s,
                                         u"com.google.Chrome:Profile 2"_s});
    delegate->store().setPinned({});
    delegate->handleGetURL({u"https://example.net/"_s, std::nullopt, u"token-plain"_s});
    ASSERT_TRUE(waitFor([&] { return handled == 4; }));
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens()[0].configuration.activationToken, u"token-plain"_s);
}

// Choosing again for a link a rule opened replaces the rule only with a choice made: the rule
// shows in the prompt as its box ticked on its profile, closing the prompt leaves the rule as it
// was, and a choice with the box cleared forgets it.
TEST_F(Routing, ChooseAgainReplacesTheRuleOnlyWithAChoiceAndWaitsForTheLinkInHand) {
    delegate->chooseAgain(); // nothing opened yet: nothing happens
    EXPECT_TRUE(delegate->queue().isEmpty());
    EXPECT_EQ(handled, 0);

    const qint64 pid = sourceApp(u"org.example.Mail.desktop"_s, u"Mail"_s, u"Inbox"_s);
    store->setPinned({{u"example.com"_s, u"com.google.Chrome:Profile 2"_s}});
    link(u"https://www.example.com/a"_s, pid);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_TRUE(delegate->lastLink() && delegate->lastLink()->pin);

    // A link being handled keeps the chosen-again one waiting behind it.
    link(u"https://other.example/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    delegate->chooseAgain();
    EXPECT_EQ(store->pinned().size(), 1) << "nothing chosen yet";
    ASSERT_EQ(delegate->queue().size(), 1);
    const LinkRequest& queued = delegate->queue().first();
    EXPECT_TRUE(queued.forcePrompt) << "no Alt held, yet the prompt must come";
    EXPECT_EQ(queued.sourceApplicationID(), u"org.example.Mail.desktop"_s);
    EXPECT_EQ(queued.sourceWindowTitle, u"Inbox"_s);
    prompter.answer(std::nullopt);

    ASSERT_TRUE(waitFor([&] { return prompter.shown.size() == 2 && prompter.open; }));
    EXPECT_EQ(prompter.shown.last().url, u"https://www.example.com/a"_s);
    EXPECT_TRUE(prompter.current->always()) << "the rule shows as its box ticked";
    EXPECT_EQ(prompter.shown.last().suggested->profileID, u"Profile 2"_s);
    // Closed without a choice: the rule stays.
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 3; }));
    EXPECT_EQ(store->pinned().size(), 1);

    delegate->chooseAgain();
    ASSERT_TRUE(waitFor([&] { return prompter.shown.size() == 3 && prompter.open; }));
    prompter.answer(Choice{prompter.shown.last().profiles[1], false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 4; }));
    EXPECT_TRUE(store->pinned().isEmpty()) << "chosen with the box cleared";
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_FALSE(delegate->lastLink()->pin);
}

TEST_F(Routing, ForgetLastRuleRemovesOnlyThatRuleAndKeepsTheLink) {
    const qint64 pid = sourceApp(u"org.example.Mail.desktop"_s, u"Mail"_s, u"Inbox — Home"_s);
    const AppPin appRule{u"org.example.Mail.desktop"_s, u"com.google.Chrome:Profile 1"_s};
    const AppPin otherApp{u"org.example.Chat.desktop"_s, u"com.google.Chrome:Profile 1"_s};
    store->setAppPins({appRule, otherApp});
    store->setPinned({{u"elsewhere.example"_s, u"com.google.Chrome:Default"_s}});
    link(u"https://docs.example.com/"_s, pid);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_TRUE(delegate->lastLink());
    ASSERT_EQ(delegate->lastLink()->pin, Pin::app(appRule));

    delegate->forgetLastRule();
    EXPECT_EQ(store->appPins(), QSet<AppPin>{otherApp});
    EXPECT_EQ(store->pinned().size(), 1);
    EXPECT_TRUE(delegate->lastLink()) << "the link can still be chosen again";
    EXPECT_TRUE(delegate->queue().isEmpty());
}

TEST_F(Routing, FailedOpenShowsTheAlertAndKeepsTheLink) {
    desktop.apps.installed(LinuxTestDesktop::chromeID)->launchError = cantStart;
    link(u"https://example.org/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].message, u"Couldn’t open the link in that profile"_s);
    EXPECT_TRUE(alerts.shown[0].informativeText.contains(u"https://example.org/"_s)) << "the link is shown";
    EXPECT_EQ(alerts.shown[0].buttons,
              (QStringList{u"Open in Google Chrome Anyway"_s, u"Copy Link"_s, u"Cancel"_s}));
    ASSERT_TRUE(delegate->lastLink());
    EXPECT_EQ(delegate->lastLink()->profile, chrome(u"Profile 1"_s, u"Home"_s));
    EXPECT_EQ(delegate->store().siteChoices().value(u"example.org"_s), u"com.google.Chrome:Profile 1"_s);
    EXPECT_TRUE(desktop.apps.urlOpens().isEmpty()) << "Cancel opens nothing";

    alerts.response = 0; // "Open in Google Chrome Anyway"
    link(u"https://example.org/2"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens()[0].urls, QStringList{u"https://example.org/2"_s});

    alerts.response = 1; // "Copy Link"
    link(u"https://example.org/3"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 3; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"https://example.org/3"_s);
    EXPECT_EQ(desktop.apps.urlOpens().size(), 1);
}

// When the chosen browser can't start and another is installed, the alert offers that one, so
// Cancel is not the only way on but for the failing program.
TEST_F(Routing, AFailedOpenOffersAnotherInstalledBrowser) {
    desktop.apps.installed(LinuxTestDesktop::chromeID)->launchError = cantStart;
    desktop.installFirefox();
    alerts.response = 1;
    link(u"https://example.org/signin?once=1"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{u"Open in Google Chrome Anyway"_s, u"Open in Firefox"_s,
                                                    u"Copy Link"_s, u"Cancel"_s}));
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens()[0].location, firefoxEntry);
    EXPECT_EQ(desktop.apps.urlOpens()[0].urls, QStringList{u"https://example.org/signin?once=1"_s});
}

// A browser uninstalled while Corvane runs: its profiles leave the prompt at the next link (or
// refresh), and an alert that comes while it is gone offers the other installed browser first,
// never opening "anyway" in a browser that isn't there.
TEST_F(Routing, ABrowserUninstalledMeanwhileIsOfferedNoMore) {
    const QString firefoxLocation = firefoxEntry;
    desktop.installFirefox();
    store->setEnabledBrowsers({chromeID, BrowserProfile::firefoxBrowserID});

    // Gone while its prompt is up: the choice fails, and the alert offers Firefox alone.
    link(u"https://example.org/one"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    ASSERT_FALSE(prompter.shown[0].profiles.isEmpty());
    desktop.apps.uninstall(LinuxTestDesktop::chromeID);
    alerts.responses = {0};
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{u"Open in Firefox"_s, u"Copy Link"_s, u"Cancel"_s}));
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens()[0].location, firefoxLocation);

    // The next link finds no Chrome profile to offer: Firefox, which lists none, takes it.
    link(u"https://example.org/two"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    EXPECT_EQ(prompter.shown.size(), 1) << "no prompt of Chrome's profiles";
    EXPECT_TRUE(store->profiles().isEmpty());
    ASSERT_EQ(desktop.apps.urlOpens().size(), 2);
    EXPECT_EQ(desktop.apps.urlOpens()[1].location, firefoxLocation);
    EXPECT_EQ(alerts.shown.size(), 1);

    // Installed again, a refresh brings its profiles back.
    desktop.installChromeWithThreeProfiles();
    refresher->refresh();
    EXPECT_EQ(store->profiles().size(), 3);
}

// A browser that fails "anyway" too leaves the other installed browser on offer in the alert
// that follows, so the link still has somewhere to go.
TEST_F(Routing, TheOtherBrowserStaysOnOfferWhenTheFirstFailsAgain) {
    desktop.apps.installed(LinuxTestDesktop::chromeID)->launchError = cantStart;
    desktop.installFirefox();
    alerts.responses = {0, 0}; // "Open in Google Chrome Anyway", then "Open in Firefox"
    link(u"https://example.org/again"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(alerts.shown[1].message, u"Couldn’t open the link in Google Chrome"_s);
    EXPECT_TRUE(alerts.shown[1].informativeText.contains(u"https://example.org/again"_s));
    EXPECT_EQ(alerts.shown[1].buttons, (QStringList{u"Open in Firefox"_s, u"Copy Link"_s, u"Cancel"_s}));
    ASSERT_FALSE(desktop.apps.urlOpens().isEmpty());
    EXPECT_EQ(desktop.apps.urlOpens().last().location, firefoxEntry);
    EXPECT_EQ(desktop.apps.urlOpens().last().urls, QStringList{u"https://example.org/again"_s});
}

TEST_F(Routing, NoVisibleProfileOpensWithoutAPrompt) {
    delegate->store().setHiddenProfiles({u"com.google.Chrome:Default"_s, u"com.google.Chrome:Profile 1"_s,
                                         u"com.google.Chrome:Profile 2"_s});
    desktop.input.setModifierFlags(Modifier::option);
    link(u"https://example.net/"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_TRUE(prompter.shown.isEmpty());
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens()[0].location, chromeEntry);
    EXPECT_TRUE(desktop.log.lines(u"Links"_s).contains(u"No profiles known, so Google Chrome opens the link without a prompt"_s));
    EXPECT_FALSE(delegate->lastLink());
}

TEST_F(Routing, ALinkIsNotLostWhenTheEnabledBrowserIsMissing) {
    // Only Firefox is on, and there is no Firefox: the installed Chrome takes the link.
    delegate->store().setEnabledBrowsers({firefoxID});
    link(u"https://example.net/"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_EQ(desktop.apps.urlOpens().size(), 1);
    EXPECT_EQ(desktop.apps.urlOpens()[0].location, chromeEntry);

    // No browser at all: the alert names the link and can copy it.
    desktop.apps.uninstall(LinuxTestDesktop::chromeID);
    alerts.response = 0;
    link(u"https://example.net/lost?no=1"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(alerts.shown[0].informativeText.contains(u"https://example.net/lost?no=1"_s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"https://example.net/lost?no=1"_s);
    // Links are private in the log.
    for (const QString& line : desktop.log.lines(u"Links"_s))
        EXPECT_FALSE(line.contains(u"lost?no=1"_s)) << line.toStdString();
}

// A link that no browser took, with or without a profile, ends in the alert that shows it and
// can copy it; it is never dropped after "opens the link" was said.
TEST_F(Routing, ALinkNoBrowserTookIsGivenToTheUser) {
    const PlatformError refused{u"corvane.linux"_s, 2, u"The program of “Google Chrome” can’t be found."_s};
    desktop.apps.installed(LinuxTestDesktop::chromeID)->launchError = refused;
    const auto expectCopyAlert = [&](const Alert& alert, const QString& link) {
        EXPECT_EQ(alert.message, u"Couldn’t open the link"_s);
        EXPECT_TRUE(alert.informativeText.contains(refused.description)) << alert.informativeText.toStdString();
        EXPECT_TRUE(alert.informativeText.contains(link)) << alert.informativeText.toStdString();
        EXPECT_EQ(alert.buttons, (QStringList{u"Copy Link"_s, u"Cancel"_s}));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    };

    // No visible profile: straight to Chrome, which fails.
    delegate->store().setHiddenProfiles({u"com.google.Chrome:Default"_s, u"com.google.Chrome:Profile 1"_s,
                                         u"com.google.Chrome:Profile 2"_s});
    alerts.responses = {0};
    link(u"https://example.net/first"_s);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    ASSERT_EQ(alerts.shown.size(), 1);
    expectCopyAlert(alerts.shown[0], u"https://example.net/first"_s);

    // A chosen profile fails, and so does "Open in Google Chrome Anyway".
    delegate->store().setHiddenProfiles({});
    alerts.responses = {0, 0};
    link(u"https://example.net/second"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(alerts.shown[1].message, u"Couldn’t open the link in that profile"_s);
    expectCopyAlert(alerts.shown[2], u"https://example.net/second"_s);
}

TEST_F(Routing, TheChoiceIsRecordedBeforeTheBrowserIsAsked) {
    std::optional<QString> recordedAtLaunch;
    bool lastLinkAtLaunch = false;
    desktop.apps.onStart([&](const QString& applicationID, qint64) {
        if (applicationID == LinuxTestDesktop::chromeID) {
            recordedAtLaunch = store->siteChoices().value(u"example.org"_s);
            lastLinkAtLaunch = delegate->lastLink().has_value();
        }
    });
    link(u"https://example.org/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(Choice{chrome(u"Profile 1"_s, u"Home"_s), false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(recordedAtLaunch, u"com.google.Chrome:Profile 1"_s);
    EXPECT_TRUE(lastLinkAtLaunch);
}

TEST_F(Routing, UnknownSenderMeansNoSource) {
    link(u"https://example.com/"_s, 99999);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_FALSE(prompter.shown[0].offer);
    EXPECT_TRUE(desktop.log.lines(u"Links"_s).contains(u"Link from unknown"_s));
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
}

TEST_F(Routing, RefreshReportsEachBrowserAndKeepsGoing) {
    delegate->store().setEnabledBrowsers({});
    desktop.log.clear();
    EXPECT_TRUE(refresher->refresh().isEmpty());
    EXPECT_TRUE(desktop.log.messages().isEmpty());

    // Firefox is installed but has never run, so it has no profiles: it fails, Chrome is still read.
    desktop.installFirefox();
    delegate->store().setEnabledBrowsers({firefoxID, chromeID});
    writeLocalState({{u"Default"_s, u"Only"_s, {}}});
    auto problems = refresher->refresh();
    EXPECT_EQ(problems.keys(), QStringList{firefoxID});
    EXPECT_EQ(delegate->store().browserProfiles().value(chromeID), QList<BrowserProfile>{chrome(u"Default"_s, u"Only"_s)});

    // Chrome's folder unreadable: one error line, an entry, the old profiles kept.
    const QString state = LinuxTestDesktop::chromeLocalState(home.path());
    desktop.files.protect(state);
    delegate->store().setEnabledBrowsers({chromeID});
    desktop.log.clear();
    problems = refresher->refresh();
    ASSERT_TRUE(problems.contains(chromeID));
    EXPECT_EQ(desktop.log.lines(u"Links"_s),
              QStringList{u"Couldn’t read the Google Chrome profiles: Corvane isn’t allowed to read Google "
                          u"Chrome’s profiles. Give your user read access to its folder, then click Refresh "
                          u"Profiles."_s});
    EXPECT_EQ(delegate->store().browserProfiles().value(chromeID).size(), 1);
    // The same problem at the next link is not told again.
    desktop.log.clear();
    EXPECT_TRUE(refresher->readProfiles().contains(chromeID));
    EXPECT_TRUE(desktop.log.lines(u"Links"_s).isEmpty()) << desktop.log.lines(u"Links"_s).join(u'\n').toStdString();
}

// The profiles read go to the log when they change, not at every link and every refresh.
TEST_F(Routing, ProfilesAreLoggedWhenTheyChange) {
    const auto profileLines = [&] {
        QStringList lines;
        for (const QString& line : desktop.log.lines(u"Links"_s))
            if (line.startsWith(u"Google Chrome profiles: "_s))
                lines.append(line);
        return lines;
    };
    refresher->refresh();
    refresher->refresh();
    link(u"https://example.com/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(profileLines(), QStringList{u"Google Chrome profiles: [\"Work\", \"Home\", \"Work\"]"_s});

    writeLocalState({{u"Default"_s, u"Work"_s, u"jane@work.example"_s}});
    refresher->refresh();
    EXPECT_EQ(profileLines().size(), 2);
    EXPECT_EQ(profileLines().last(), u"Google Chrome profiles: [\"Work\"]"_s);
}

// Text that is no absolute link (a switch, a path, a bare host) reaches no browser by any way a
// link goes: a rule that would match its host, the prompt, or no profile at all. It is dropped
// where it arrives, so the link after it is the only one any browser gets.
TEST_F(Routing, TextThatIsNoLinkReachesNoBrowserByAnyRoute) {
    const qint64 pid = sourceApp(u"org.example.Mail.desktop"_s, u"Mail"_s, u"Inbox"_s);
    const QStringList notLinks{u"--foo=bar"_s,
                               u"-foo"_s,
                               u"--user-data-dir=/tmp/x https://www.example.com/"_s,
                               u"relative/path"_s,
                               u"file-less"_s,
                               u"www.example.com/no-scheme"_s,
                               u"//www.example.com/no-scheme"_s,
                               u"/etc/passwd"_s,
                               u" https://www.example.com/after-a-space"_s,
                               u"\nhttps://www.example.com/after-a-line-break"_s};
    const QString link = u"https://www.example.com/after"_s;
    const QString allHidden[] = {u"com.google.Chrome:Default"_s, u"com.google.Chrome:Profile 1"_s,
                                 u"com.google.Chrome:Profile 2"_s};
    const struct {
        const char* route;
        Store::TextMap pinned;
        QSet<QString> hidden;
        QStringList given; // what a browser gets for `link`
    } routes[] = {
        {"a rule",
         {{u"example.com"_s, u"com.google.Chrome:Profile 2"_s}},
         {},
         {u"--profile-directory=Profile 2"_s, link}},
        {"the prompt", {}, {}, {u"--profile-directory=Profile 1"_s, link}},
        {"no profile", {}, {std::begin(allHidden), std::end(allHidden)}, {link}},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        store->setPinned(r.pinned);
        store->setHiddenProfiles(r.hidden);
        const qsizetype launched = desktop.apps.launches().size();
        const qsizetype opened = desktop.apps.urlOpens().size();
        const int handledBefore = handled;
        for (const QString& text : notLinks) {
            delegate->handleGetURL({text, pid, u"token"_s});
            delegate->handleGetURL({text, std::nullopt});
        }
        EXPECT_TRUE(delegate->queue().isEmpty());
        EXPECT_FALSE(delegate->isBusy());

        delegate->handleGetURL({link, pid});
        if (r.pinned.isEmpty() && r.hidden.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return prompter.open; }));
            EXPECT_EQ(prompter.shown.last().url, link);
            prompter.answer(Choice{prompter.shown.last().profiles[1], false, false, false});
        }
        ASSERT_TRUE(waitFor([&] { return handled == handledBefore + 1; }));
        QStringList given;
        for (qsizetype i = launched; i < desktop.apps.launches().size(); ++i)
            given += desktop.apps.launches()[i].configuration.arguments;
        for (qsizetype i = opened; i < desktop.apps.urlOpens().size(); ++i)
            given += desktop.apps.urlOpens()[i].configuration.arguments + desktop.apps.urlOpens()[i].urls;
        EXPECT_EQ(given, r.given);
    }
    EXPECT_EQ(prompter.shown.size(), 1) << "only the link was offered";
    EXPECT_TRUE(alerts.shown.isEmpty());
}

