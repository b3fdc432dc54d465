// Routing with Safari among the browsers, on the simulated Mac: Safari is started to read its
// profiles, only with Accessibility, and a Safari that isn't running doesn't stop a refresh.
#include "QtPrinters.h"
#include "RoutingDoubles.h"
#include "RefusingChooser.h"
#include "SimChrome.h"
#include "SimSafariBrowser.h"
#include "TaskRunner.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/Alerts.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/ProfileRefresher.h"
#include "kit/InMemoryStorage.h"
#include "sim/SimulatedMac.h"

#include <QTemporaryDir>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chromeID = u"com.google.Chrome"_s;
const QString safariID = BrowserProfile::safariBrowserID;

BrowserProfile chrome(const QString& dir, const QString& name, std::optional<QString> detail = {}) {
    return {chromeID, dir, name, std::move(detail)};
}

class SafariRouting : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        installSimChromeWithThreeProfiles(mac, home.path());
        storage.setValue(u"version"_s, qint64(2));
        storage.setValue(u"enabledBrowsers"_s, QVariantList{chromeID});
        store = std::make_unique<Store>(storage);
        refresher = std::make_unique<ProfileRefresher>(*store, registry, mac.log);
        delegate = std::make_unique<AppDelegate>(mac.platform(), *store, registry, *refresher,
                                                 prompter, alerts);
        QObject::connect(delegate.get(), &AppDelegate::linkHandled, [this] { ++handled; });
    }

    void writeLocalState(const QList<SimChromeProfile>& profiles) {
        writeSimChromeProfiles(home.path(), profiles);
    }

    void link(const QString& text, std::optional<qint64> pid = std::nullopt) {
        delegate->handleGetURL({text, pid});
    }
    static bool waitFor(const std::function<bool()>& done) { return turnEventLoopUntil(done); }
    QList<QStringList> chromeLaunches() const {
        QList<QStringList> arguments;
        for (const auto& launch : mac.apps.launches())
            arguments.append(launch.configuration.arguments);
        return arguments;
    }

    QTemporaryDir home;
    sim::SimulatedMac mac{home.path()};
    RefusingChooser chooser;
    BrowserRegistry registry{mac.platform(), chooser, simSafari(mac)};
    InMemoryStorage storage;
    std::unique_ptr<Store> store;
    ScriptedPrompter prompter;
    ScriptedAlerts alerts;
    std::unique_ptr<ProfileRefresher> refresher;
    std::unique_ptr<AppDelegate> delegate;
    int handled = 0;
};

} // namespace

TEST_F(SafariRouting, SafariIsStartedOnceWhenNoneOfItsProfilesIsKnown) {
    mac.installSafari(std::chrono::milliseconds(300));
    mac.safari.setProfiles({u"Personal"_s, u"Work"_s});
    delegate->store().setEnabledBrowsers({safariID, chromeID});
    link(u"https://example.com/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    mac.safari.addWindow(u"Work"_s, u"Work — Inbox"_s);
    ASSERT_EQ(mac.apps.launches().size(), 1);
    EXPECT_EQ(mac.apps.launches()[0].location, sim::SimulatedMac::safariLocation);
    const auto& shown = prompter.shown.first();
    ASSERT_EQ(shown.profiles.size(), 5);
    EXPECT_EQ(shown.profiles[0], (BrowserProfile{safariID, u"Personal"_s, u"Personal"_s, {}}));
    EXPECT_EQ(shown.browserIcons, 0) << "the simulated apps have no icons";
    // Without icons, each profile says whose it is; a detail stays beside the name.
    EXPECT_EQ(shown.details.value(shown.profiles[0].id()), u"Safari"_s);
    EXPECT_EQ(shown.details.value(chrome(u"Default"_s, u"Work"_s).id()), u"Google Chrome · jane@work.example"_s);

    // Chosen: Safari opens it in a new tab of the Work window on screen.
    prompter.answer(Choice{shown.profiles[1], false, false, false});
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_TRUE(alerts.shown.isEmpty());
    ASSERT_FALSE(mac.appleScript.runs().isEmpty());
    EXPECT_TRUE(mac.appleScript.runs().last().contains(u"make new tab"_s));

    // Known now: the next link starts nothing.
    link(u"https://example.com/2"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_EQ(mac.apps.launches().size(), 1);
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
}

TEST_F(SafariRouting, WithoutAccessibilitySafariIsNotStarted) {
    mac.installSafari();
    mac.accessibility.setTrusted(false);
    delegate->store().setEnabledBrowsers({safariID, chromeID});
    link(u"https://example.com/"_s);
    ASSERT_TRUE(waitFor([&] { return prompter.open; }));
    EXPECT_TRUE(mac.apps.launches().isEmpty());
    EXPECT_EQ(prompter.shown.first().profiles.size(), 3) << "Chrome's profiles only";
    prompter.answer(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
}

TEST_F(SafariRouting, RefreshKeepsGoingPastASafariThatIsNotRunning) {
    // Safari is installed but not running: it fails, Chrome is still read.
    mac.installSafari();
    delegate->store().setEnabledBrowsers({safariID, chromeID});
    writeLocalState({{u"Default"_s, u"Only"_s, {}}});
    auto problems = refresher->refresh();
    EXPECT_EQ(problems.keys(), QStringList{safariID});
    EXPECT_EQ(delegate->store().browserProfiles().value(chromeID), QList<BrowserProfile>{chrome(u"Default"_s, u"Only"_s)});

    // Chrome's folder protected by macOS: the log says what the Mac user does.
    mac.files.protect(simChromeLocalState(home.path()));
    delegate->store().setEnabledBrowsers({chromeID});
    mac.log.clear();
    problems = refresher->refresh();
    ASSERT_TRUE(problems.contains(chromeID));
    EXPECT_EQ(mac.log.lines(u"Links"_s),
              QStringList{u"Couldn’t read the Google Chrome profiles: macOS doesn’t let Corvane read Google "
                          u"Chrome’s profiles. Click Allow Access, then click Allow."_s});
}

