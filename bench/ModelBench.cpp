// The Chromium Local State reader on a realistic 20-profile file and on a ~1 MB one, the
// size Local State reaches with a large variations seed and many other sections.
#include "formats/ChromiumLocalState.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chrome = u"com.google.Chrome"_s;

QJsonObject profileEntry(int i) {
    return QJsonObject{
        {u"name"_s, u"Person %1"_s.arg(i)},
        {u"user_name"_s, u"person%1@example.com"_s.arg(i)},
        {u"gaia_id"_s, u"1%1"_s.arg(i, 20, 10, QLatin1Char('0'))},
        {u"gaia_name"_s, u"Person Number %1"_s.arg(i)},
        {u"gaia_given_name"_s, u"Person"_s},
        {u"avatar_icon"_s, u"chrome://theme/IDR_PROFILE_AVATAR_%1"_s.arg(i % 56)},
        {u"active_time"_s, 1.7e9 + i},
        {u"background_apps"_s, false},
        {u"is_ephemeral"_s, false},
        {u"is_using_default_name"_s, false},
        {u"is_using_default_avatar"_s, i % 2 == 0},
        {u"managed_user_id"_s, u""_s},
        {u"metrics_bucket_index"_s, i + 1},
        {u"profile_highlight_color"_s, -16777216 + i},
        {u"default_avatar_fill_color"_s, -14737376},
        {u"default_avatar_stroke_color"_s, -3684409},
        {u"hosted_domain"_s, u"NO_HOSTED_DOMAIN"_s},
        {u"signin.with_credential_provider"_s, false},
        {u"first_account_name_hash"_s, 400 + i},
    };
}

// A Local State with `profiles` profiles (Chrome's order naming every other one) and about
// `padding` bytes of other sections.
QByteArray localState(int profiles, qsizetype padding) {
    QJsonObject infoCache;
    QJsonArray order;
    for (int i = 0; i < profiles; ++i) {
        const QString directory = i == 0 ? u"Default"_s : u"Profile %1"_s.arg(i);
        infoCache.insert(directory, profileEntry(i));
        if (i % 2 == 0)
            order.append(directory);
    }
    QJsonObject root{
        {u"profile"_s,
         QJsonObject{{u"info_cache"_s, infoCache},
                     {u"profiles_order"_s, order},
                     {u"last_used"_s, u"Default"_s},
                     {u"last_active_profiles"_s, QJsonArray{u"Default"_s, u"Profile 1"_s}},
                     {u"profile_counts_reported"_s, u"13350000000000000"_s}}},
        {u"browser"_s, QJsonObject{{u"enabled_labs_experiments"_s, QJsonArray{}},
                                   {u"last_redirect_origin"_s, u""_s}}},
        {u"hardware_acceleration_mode_previous"_s, true},
        {u"was"_s, QJsonObject{{u"restarted"_s, false}}},
    };
    // Chrome's largest sections: a base64 variations seed and per-origin records.
    QString seed;
    seed.reserve(padding / 2);
    const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_s;
    for (qsizetype i = 0; i < padding / 2; ++i)
        seed.append(alphabet[(i * 7 + i / 64) % 64]);
    root.insert(u"variations_compressed_seed"_s, seed);
    QJsonObject origins;
    for (qsizetype i = 0; i < padding / 2 / 80; ++i)
        origins.insert(u"https://site%1.example.com:443"_s.arg(i),
                       QJsonObject{{u"last_visit"_s, u"13350%1"_s.arg(i)}, {u"count"_s, int(i)}});
    root.insert(u"origin_trials"_s, origins);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void run(benchmark::State& state, const QByteArray& bytes, int expected) {
    for (auto _ : state) {
        auto result = ChromiumLocalState::profiles(bytes, chrome);
        if (!result || result->size() != expected)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_KB"] = double(bytes.size()) / 1024.0;
}

void LocalState20Profiles(benchmark::State& state) {
    static const QByteArray bytes = localState(20, 8 * 1024);
    run(state, bytes, 20);
}
BENCHMARK(LocalState20Profiles)->Unit(benchmark::kMicrosecond);

void LocalState1MB(benchmark::State& state) {
    static const QByteArray bytes = localState(20, 1000 * 1024);
    run(state, bytes, 20);
}
BENCHMARK(LocalState1MB)->Unit(benchmark::kMillisecond);

// ~1 MB made of profiles alone, half of them outside Chrome's order: the sort at its worst.
void LocalState1MBOfProfiles(benchmark::State& state) {
    static const QByteArray bytes = localState(1800, 0);
    run(state, bytes, 1800);
}
BENCHMARK(LocalState1MBOfProfiles)->Unit(benchmark::kMillisecond);

} // namespace
