// In-process timings of the app's hot paths on the simulated Mac: a link opened by a rule
// (from the get-URL request to the browser's launch request), one answered in the prompt, the
// prompt coming up, and the Settings window opening on its Rules tab; the link paths and the
// window at 100 to 100,000 site rules and as many remembered choices.
#include "app/Application.h"
#include "app/browsers/BrowserRegistry.h"
#include "app/prompt/PromptController.h"
#include "app/prompt/PromptModel.h"
#include "app/routing/Alerts.h"
#include "app/routing/AppDelegate.h"
#include "app/routing/ProfileRefresher.h"
#include "app/settings/RuleSettings.h"
#include "app/settings/SettingsWindow.h"
#include "kit/InMemoryStorage.h"
#include "sim/SimulatedMac.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <tuple>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chromeID = u"com.google.Chrome"_s;

class NoPrompt final : public Prompter {
public:
    QCoro::Task<std::optional<Choice>> ask(PromptModel&) override {
        ++asked;
        co_return std::nullopt;
    }
    int asked = 0;
};
// Answers at once with the profile it is told, "always" ticked, as a user pressing its digit
// with the box ticked would.
class AnsweringPrompt final : public Prompter {
public:
    QCoro::Task<std::optional<Choice>> ask(PromptModel&) override { co_return Choice{answer, false, true}; }
    BrowserProfile answer;
};
class NoAlerts final : public Alerts {
public:
    QCoro::Task<int> run(Alert) override { co_return 1; }
};
class NoChooser final : public FolderChooser {
public:
    QCoro::Task<bool> choose(FolderRequest) override { co_return false; }
};

// A Local State with 20 profiles, and a store with `size` remembered sites (a quarter as many
// domains) and as many site rules, one of them for pinned.example.org.
void prepare(const QString& home, InMemoryStorage& storage, int size) {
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

    QVariantMap sites, domains, pinned;
    for (int i = 0; i < size; ++i) {
        sites.insert(u"site%1.example%2.com"_s.arg(i).arg(i % 500), u"com.google.Chrome:Profile %1"_s.arg(i % 19 + 1));
        if (i % 4 == 0)
            domains.insert(u"example%1.com"_s.arg(i), u"com.google.Chrome:Default"_s);
        if (i > 0)
            pinned.insert(u"rule%1.example%2.net"_s.arg(i).arg(i % 500), u"com.google.Chrome:Profile %1"_s.arg(i % 19 + 1));
    }
    pinned.insert(u"pinned.example.org"_s, u"com.google.Chrome:Profile 7"_s);
    storage.setValue(u"version"_s, qint64(2));
    storage.setValue(u"enabledBrowsers"_s, QVariantList{chromeID});
    storage.setValue(u"siteChoices"_s, sites);
    storage.setValue(u"domainChoices"_s, domains);
    storage.setValue(u"pinned"_s, pinned);
}

// Lets each link's handling end and the stand-in Chrome quit again, so that each round finds
// the desktop as the first did (its list of running applications would otherwise grow).
void settle(sim::SimulatedMac& mac, const AppDelegate& delegate) {
    while (delegate.isBusy())
        QCoreApplication::processEvents();
    for (const RunningApplication& chrome : mac.apps.withApplicationID(chromeID))
        mac.apps.quit(chrome.pid);
}

// A simulated Mac with Chrome, `rules` site rules and as many remembered choices, and the
// routing over them, answered by `Prompt`.
template <class Prompt> class Routing {
public:
    explicit Routing(int rules) : storage_(prepared(home_, mac_, rules)) { profiles_.refresh(); }
    auto parts() { return std::tie(mac_, store_, registry_, prompt_, delegate_); }

private:
    static InMemoryStorage prepared(const QTemporaryDir& home, sim::SimulatedMac& mac, int rules) {
        mac.installChrome();
        InMemoryStorage storage;
        prepare(home.path(), storage, rules);
        return storage;
    }

    QTemporaryDir home_;
    sim::SimulatedMac mac_{home_.path()};
    InMemoryStorage storage_;
    NoChooser chooser_;
    BrowserRegistry registry_{mac_.platform(), chooser_};
    Prompt prompt_;
    NoAlerts alerts_;
    Store store_{storage_};
    ProfileRefresher profiles_{store_, registry_, mac_.log};
    AppDelegate delegate_{mac_.platform(), store_, registry_, profiles_, prompt_, alerts_};
};

void RulePathGetURLToLaunch(benchmark::State& state) {
    Routing<NoPrompt> routing(int(state.range(0)));
    auto [mac, store, registry, prompt, delegate] = routing.parts();
    for (auto _ : state) {
        const qsizetype before = mac.apps.launches().size();
        delegate.handleGetURL({u"https://www.pinned.example.org/path?q=1"_s, std::nullopt});
        while (mac.apps.launches().size() == before)
            QCoreApplication::processEvents();
        state.PauseTiming();
        settle(mac, delegate);
        state.ResumeTiming();
    }
    if (mac.apps.launches().last().configuration.arguments.first() != u"--profile-directory=Profile 7"_s)
        state.SkipWithError("the rule did not open the link");
}
BENCHMARK(RulePathGetURLToLaunch)->Unit(benchmark::kMicrosecond)->UseRealTime()->RangeMultiplier(10)->Range(100, 100000);

// A link no rule answers, from the get-URL request to the prompt asked (its model made: the
// suggestion, the app rule's offer).
void PromptPathGetURLToAsk(benchmark::State& state) {
    Routing<NoPrompt> routing(int(state.range(0)));
    auto [mac, store, registry, prompt, delegate] = routing.parts();
    for (auto _ : state) {
        const int before = prompt.asked;
        delegate.handleGetURL({u"https://www.site42.example42.com/path?q=1"_s, std::nullopt});
        while (prompt.asked == before)
            QCoreApplication::processEvents();
        state.PauseTiming();
        settle(mac, delegate);
        state.ResumeTiming();
    }
}
BENCHMARK(PromptPathGetURLToAsk)->Unit(benchmark::kMicrosecond)->UseRealTime()->RangeMultiplier(10)->Range(100, 100000);

// A link no rule answers, answered in the prompt at once with its rule (another profile each
// round, so the choice and the rule change): from the get-URL request to the browser's launch
// request; with the Rules tab made and hidden (Settings opened once, then closed) when the second
// argument is 1, and on screen when it is 2.
void ChoicePathGetURLToLaunch(benchmark::State& state) {
    Routing<AnsweringPrompt> routing(int(state.range(0)));
    auto [mac, store, registry, prompt, delegate] = routing.parts();
    // The prompt's key held, so that the rule the first round makes doesn't answer the next.
    mac.input.setModifierFlags(Modifier::option);
    std::unique_ptr<RuleSettings> rulesTab;
    if (state.range(1))
        rulesTab = std::make_unique<RuleSettings>(store, registry, mac.platform());
    if (state.range(1) == 2)
        rulesTab->show();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prompt.answer = store.profiles().at(++round % 20);
        const qsizetype before = mac.apps.launches().size();
        state.ResumeTiming();
        delegate.handleGetURL({u"https://www.site42.example42.com/path?q=1"_s, std::nullopt});
        while (mac.apps.launches().size() == before)
            QCoreApplication::processEvents();
        state.PauseTiming();
        settle(mac, delegate);
        state.ResumeTiming();
    }
    if (store.siteChoices().value(u"site42.example42.com"_s) != prompt.answer.id() ||
        store.pinned().value(u"site42.example42.com"_s) != prompt.answer.id())
        state.SkipWithError("the choice was not remembered");
}
BENCHMARK(ChoicePathGetURLToLaunch)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ArgNames({"rules", "rulesTab"})
    ->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1, 2}});

// The Settings window made and shown on its Rules tab, painted once; the widgets it made are
// counted.
void SettingsWindowOpenOnRules(benchmark::State& state) {
    QTemporaryDir home;
    sim::SimulatedMac mac(home.path());
    mac.installChrome();
    InMemoryStorage prepared;
    prepare(home.path(), prepared, int(state.range(0)));
    qsizetype widgets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InMemoryStorage storage(prepared.values());
        auto application = std::make_unique<Application>(mac.platform(), storage, Application::Options{.showTrayIcon = false});
        application->profiles().refresh();
        const qsizetype before = QApplication::allWidgets().size();
        state.ResumeTiming();
        application->showSettingsWindow();
        SettingsWindow* window = application->settingsWindow();
        window->select(u"rules"_s);
        window->repaint();
        state.PauseTiming();
        widgets = QApplication::allWidgets().size() - before;
        application.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(widgets);
}
BENCHMARK(SettingsWindowOpenOnRules)->Unit(benchmark::kMillisecond)->UseRealTime()->RangeMultiplier(10)->Range(100, 100000);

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
