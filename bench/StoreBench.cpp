// Store load, one field assignment and the settings-file flush with a large history:
// 10,000 remembered choices and 1,000 rules; and the per-link decision and a choice recorded
// at 100 to 100,000 rules and as many choices.
#include "kit/InMemoryStorage.h"
#include "platform/linux/PlistFileStorage.h"
#include "scripted/SimLog.h"
#include "kit/PlistValue.h"
#include "kit/ProfileMatch.h"
#include "formats/PlistFile.h"
#include "kit/Store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {
// What the settings file would log; kept in memory.
sim::SimLog benchLog;
} // namespace

namespace {

// `choices` remembered sites (a quarter as many domains, a fiftieth as many apps) and `rules`
// site rules, over 20 Chrome profiles.
QVariantMap largeStore(int choices, int rules) {
    Store::TextMap sites, domains, apps, pinned;
    for (int i = 0; i < choices; ++i) {
        const QString profile = u"com.google.Chrome:Profile %1"_s.arg(i % 20);
        sites.insert(u"site%1.example%2.com"_s.arg(i).arg(i % 500), profile);
        if (i % 4 == 0)
            domains.insert(u"example%1.com"_s.arg(i), profile);
        if (i % 50 == 0)
            apps.insert(u"com.example.app%1"_s.arg(i), profile);
    }
    for (int i = 0; i < rules; ++i)
        pinned.insert(u"pinned%1.example.org"_s.arg(i), u"com.google.Chrome:Profile %1"_s.arg(i % 20));
    InMemoryStorage storage(QVariantMap{{u"version"_s, qint64(2)}});
    Store store(storage);
    QList<BrowserProfile> chrome;
    for (int i = 0; i < 20; ++i)
        chrome.append({u"com.google.Chrome"_s, u"Profile %1"_s.arg(i), u"Person %1"_s.arg(i),
                       u"p%1@example.com"_s.arg(i)});
    store.setProfiles(chrome, u"com.google.Chrome"_s);
    store.setEnabledBrowsers({BrowserProfile::safariBrowserID, u"com.google.Chrome"_s});
    store.setSiteChoices(sites);
    store.setDomainChoices(domains);
    store.setAppChoices(apps);
    store.setPinned(pinned);
    store.setLastProfile(u"com.google.Chrome:Profile 3"_s);
    return storage.values();
}

const QVariantMap& fixture() {
    static const QVariantMap values = largeStore(10000, 1000);
    return values;
}

// As many rules as choices, by the benchmark's argument.
const QVariantMap& fixture(qint64 size) {
    static QMap<qint64, QVariantMap> made;
    if (!made.contains(size))
        made.insert(size, largeStore(int(size), int(size)));
    return made[size];
}

void StoreLoad(benchmark::State& state) {
    InMemoryStorage storage(fixture());
    for (auto _ : state) {
        Store store(storage);
        benchmark::DoNotOptimize(store.siteChoices().size());
    }
}
BENCHMARK(StoreLoad)->Unit(benchmark::kMillisecond);

void StoreAssignOneSiteChoice(benchmark::State& state) {
    InMemoryStorage storage(fixture());
    Store store(storage);
    int i = 0;
    for (auto _ : state) {
        Store::TextMap choices = store.siteChoices();
        choices.insert(u"site1.example1.com"_s, u"com.google.Chrome:Profile %1"_s.arg(++i % 20));
        store.setSiteChoices(choices);
    }
}
BENCHMARK(StoreAssignOneSiteChoice)->Unit(benchmark::kMicrosecond);

void SettingsFileFlush(benchmark::State& state) {
    QTemporaryDir dir;
    PlistFileStorage storage(dir.filePath(u"com.nerlo.corvane.plist"_s), benchLog);
    const QVariantMap& values = fixture();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        storage.setValue(it.key(), it.value());
    qint64 n = 0;
    for (auto _ : state) {
        storage.setValue(u"benchCounter"_s, ++n);
        benchmark::DoNotOptimize(storage.flush());
    }
}
BENCHMARK(SettingsFileFlush)->Unit(benchmark::kMillisecond);

// The settings as the file's text, by Corvane's writer and by libplist's (for scale).
void SettingsFileXml(benchmark::State& state) {
    const QVariantMap& values = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(plist::toXml(values));
}
BENCHMARK(SettingsFileXml)->Unit(benchmark::kMillisecond);

void SettingsFileXmlThroughLibplist(benchmark::State& state) {
    const QVariantMap& values = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(plist::toXmlThroughLibplist(values));
}
BENCHMARK(SettingsFileXmlThroughLibplist)->Unit(benchmark::kMillisecond);

// The file's text read into values, by Corvane's reader and by libplist's (for scale).
void SettingsFileParse(benchmark::State& state) {
    const QByteArray xml = plist::toXml(fixture());
    for (auto _ : state)
        benchmark::DoNotOptimize(plist::parseDictionary(xml));
}
BENCHMARK(SettingsFileParse)->Unit(benchmark::kMillisecond);

void SettingsFileParseThroughLibplist(benchmark::State& state) {
    const QByteArray xml = plist::toXml(fixture());
    for (auto _ : state)
        benchmark::DoNotOptimize(plist::parseDictionaryThroughLibplist(xml));
}
BENCHMARK(SettingsFileParseThroughLibplist)->Unit(benchmark::kMillisecond);

void SettingsFileLoad(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"com.nerlo.corvane.plist"_s);
    {
        PlistFileStorage storage(path, benchLog);
        const QVariantMap& values = fixture();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            storage.setValue(it.key(), it.value());
    }
    for (auto _ : state) {
        PlistFileStorage storage(path, benchLog);
        benchmark::DoNotOptimize(storage.value(u"siteChoices"_s));
    }
}
BENCHMARK(SettingsFileLoad)->Unit(benchmark::kMillisecond);

void TitleMatch(benchmark::State& state) {
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names.append(u"Person %1"_s.arg(i));
    names.append(u"Café Team"_s);
    QString title = u"Re: Quarterly planning for the café team — notes, agenda and follow-ups "_s
                    u"from Tuesday’s meeting (draft 3) – "_s;
    while (title.size() < 190)
        title += u"more words "_s;
    title += u"Person 7"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(ProfileMatch::profile(title, names));
}
BENCHMARK(TitleMatch)->Unit(benchmark::kMicrosecond);

// The per-link decision in the Store: the rule lookup, then the suggestion; one link that a
// rule answers and one that goes to the prompt.
void PinnedChoiceAndSuggestion(benchmark::State& state) {
    InMemoryStorage storage(fixture(state.range(0)));
    Store store(storage);
    const Url pinned = *Url::fromString(u"https://pinned42.example.org/path?q=1"_s);
    const Url link = *Url::fromString(u"https://site42.example42.com/path?q=1"_s);
    const std::optional<QString> app = u"com.example.app100"_s;
    const std::optional<QString> title = u"Inbox — Person 3 — Mail"_s;
    if (!store.pinnedChoice(pinned, app, title))
        state.SkipWithError("no rule answered");
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.pinnedChoice(pinned, app, title));
        benchmark::DoNotOptimize(store.pinnedChoice(link, app, title));
        benchmark::DoNotOptimize(store.suggestion(link, app, title));
    }
}
BENCHMARK(PinnedChoiceAndSuggestion)->Unit(benchmark::kMicrosecond)->RangeMultiplier(10)->Range(100, 100000);

// A choice made in the prompt, remembered (site, domain, app, last profile) with its rule:
// another profile each round, so every map really changes.
void recordAnotherChoice(Store& store, int round) {
    static const Url link = *Url::fromString(u"https://site42.example42.com/path?q=1"_s);
    const BrowserProfile profile{u"com.google.Chrome"_s, u"Profile %1"_s.arg(round % 20), u"Person"_s, {}};
    store.record(link, u"com.example.app100"_s, u"Inbox — Person 3 — Mail"_s, profile, true, false);
}

void RecordChoice(benchmark::State& state) {
    InMemoryStorage storage(fixture(state.range(0)));
    Store store(storage);
    int round = 0;
    for (auto _ : state)
        recordAnotherChoice(store, ++round);
}
BENCHMARK(RecordChoice)->Unit(benchmark::kMicrosecond)->RangeMultiplier(10)->Range(100, 100000);

// The same choice as the running instance keeps it: remembered in a Store over the settings
// file, and the file written (as at the end of that event-loop turn).
void RecordChoiceAndWriteTheFile(benchmark::State& state) {
    QTemporaryDir dir;
    PlistFileStorage storage(dir.filePath(u"com.nerlo.corvane.plist"_s), benchLog);
    const QVariantMap& values = fixture(state.range(0));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        storage.setValue(it.key(), it.value());
    // Beyond what a start reads back, the file is not written at all.
    if (!storage.flush()) {
        state.SkipWithError("the settings are larger than a settings file may be");
        return;
    }
    Store store(storage);
    int round = 0;
    for (auto _ : state) {
        recordAnotherChoice(store, ++round);
        benchmark::DoNotOptimize(storage.flush());
    }
    state.counters["fileMB"] = double(QFileInfo(storage.filePath()).size()) / 1e6;
}
BENCHMARK(RecordChoiceAndWriteTheFile)->Unit(benchmark::kMillisecond)->RangeMultiplier(10)->Range(100, 100000);

} // namespace
