// In-process timings of the app's two hot paths on the simulated Mac: a link opened by a rule
// (from the get-URL request to the browser's launch request), and the prompt coming up.
#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptController.h"
#include "app/prompt/PromptModel.h"
#include "app/routing/Alerts.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/ProfileRefresher.h"
#include "kit/InMemoryStorage.h"
#include "platform/sim/SimulatedMac.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chromeID = u"com.google.Chrome"_s;

class NoPrompt final : public Prompter {
public:
    QCoro::Task<std::optional<Choice>> ask(PromptModel&) override { co_return std::nullopt; }
};
class NoAlerts final : public Alerts {
public:
    QCoro::Task<int> run(Alert) override { co_return 1; }
};
class NoChooser final : public FolderChooser {
public:
    QCoro::Task<bool> choose(FolderRequest) override { co_return false; }
};

// A Local State with 20 profiles, and a store with 10,000 remembered choices and a site rule.
void prepare(const QString& home, InMemoryStorage& storage) {
    QJsonObject cache;
    QJsonArray order;
    for (int i = 0; i < 20; ++i) {
        const QString dir = i == 0 ? u"Default"_s : u"Profile %1"_s.arg(i);
        cache.insert(dir, QJsonObject{{u"name"_s, u"Person %1"_s.arg(i)},
                                      {u"user_name"_s, u"person%1@example.com"_s.arg(i)},
                                      {u"avatar_icon"_s, u"chrome://theme/IDR_PROFILE_AVATAR_%1"_s.arg(i)},
                                      {u"is_using_default_name"_s, false}});
        order.append(dir);
    }
    const QString folder = home + u"/Library/Application Support/Google/Chrome/"_s;
    QDir().mkpath(folder);
    QFile file(folder + u"Local State"_s);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject{{u"profile"_s, QJsonObject{{u"info_cache"_s, cache},
                                                                   {u"profiles_order"_s, order}}}})
                   .toJson());
    file.close();

    QVariantMap sites, domains;
    for (int i = 0; i < 10000; ++i) {
        sites.insert(u"site%1.example%2.com"_s.arg(i).arg(i % 500), u"com.google.Chrome:Profile %1"_s.arg(i % 19 + 1));
        if (i % 4 == 0)
            domains.insert(u"example%1.com"_s.arg(i), u"com.google.Chrome:Default"_s);
    }
    storage.setObjectForKey(qint64(2), u"version"_s);
    storage.setObjectForKey(QVariantList{chromeID}, u"enabledBrowsers"_s);
    storage.setObjectForKey(sites, u"siteChoices"_s);
    storage.setObjectForKey(domains, u"domainChoices"_s);
    storage.setObjectForKey(QVariantMap{{u"pinned.example.org"_s, u"com.google.Chrome:Profile 7"_s}}, u"pinned"_s);
}

void RulePathGetURLToLaunch(benchmark::State& state) {
    QTemporaryDir home;
    sim::SimulatedMac mac(home.path());
    mac.installChrome();
    InMemoryStorage storage;
    prepare(home.path(), storage);
    NoChooser chooser;
    BrowserRegistry registry(mac.platform(), chooser);
    NoPrompt prompt;
    NoAlerts alerts;
    Store store(storage);
    ProfileRefresher profiles(store, registry, mac.log);
    AppDelegate delegate(mac.platform(), store, registry, profiles, prompt, alerts);
    profiles.refresh();
    for (auto _ : state) {
        const qsizetype before = mac.apps.launches().size();
        delegate.handleGetURL({u"https://www.pinned.example.org/path?q=1"_s, std::nullopt});
        while (mac.apps.launches().size() == before)
            QCoreApplication::processEvents();
        state.PauseTiming();
        while (delegate.isBusy())
            QCoreApplication::processEvents();
        // The stand-in Chrome quits again, so that each round finds the desktop as the first
        // did (its list of running applications would otherwise grow with every round).
        for (const RunningApplication& chrome : mac.apps.withApplicationID(chromeID))
            mac.apps.quit(chrome.pid);
        state.ResumeTiming();
    }
    if (mac.apps.launches().last().configuration.arguments.first() != u"--profile-directory=Profile 7"_s)
        state.SkipWithError("the rule did not open the link");
}
BENCHMARK(RulePathGetURLToLaunch)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A prompt of six Chrome profiles, the third one suggested and named by the window title.
std::unique_ptr<PromptModel> sixProfilePrompt() {
    QList<BrowserProfile> profiles;
    for (int i = 0; i < 6; ++i)
        profiles.append({chromeID, u"Profile %1"_s.arg(i), u"Person %1"_s.arg(i), {}});
    PromptModel::Content content{*Url::fromString(u"https://docs.example.com/a/b?c=d"_s), u"Mail"_s, {},
                                 u"Inbox — Person 2"_s, profiles, {}, {}, profiles[2],
                                 AppPinOffer{u"Mail"_s, u"Person 2"_s}};
    return std::make_unique<PromptModel>(std::move(content), 2, false, false);
}

void PromptAskToShown(benchmark::State& state) {
    sim::SimulatedMac mac;
    PromptController controller(mac.input, mac.input, mac.platform().conventions);
    for (auto _ : state) {
        const auto model = sixProfilePrompt();
        auto task = controller.ask(*model);
        // Shown: laid out, placed, mapped and painted once.
        QCoreApplication::processEvents();
        state.PauseTiming();
        controller.finish(std::nullopt);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(PromptAskToShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// Moving the highlight (the pointer entering another row) repaints the card.
void PromptSelectionRepaint(benchmark::State& state) {
    sim::SimulatedMac mac;
    PromptController controller(mac.input, mac.input, mac.platform().conventions);
    const auto model = sixProfilePrompt();
    auto task = controller.ask(*model);
    QCoreApplication::processEvents();
    int row = 0;
    for (auto _ : state) {
        model->setSelection(++row % 6);
        controller.panel()->repaint();
    }
    controller.finish(std::nullopt);
    QCoreApplication::processEvents();
}
BENCHMARK(PromptSelectionRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
