#pragma once

// The prompt choices that the storage child records, one per event-loop turn, as a function of
// the turn's number alone: the test replays the same turns to know what the file must hold.

#include "kit/BrowserProfile.h"
#include "kit/Store.h"
#include "kit/Url.h"

#include <QList>

namespace corvane::choiceturns {

using namespace Qt::StringLiterals;

inline const QList<BrowserProfile>& profiles() {
    static const QList<BrowserProfile> list{
        {BrowserProfile::chromeBrowserID, u"Default"_s, u"Work"_s, u"me@work.example"_s},
        {BrowserProfile::chromeBrowserID, u"Profile 1"_s, u"Home"_s, std::nullopt},
        {BrowserProfile::chromeBrowserID, u"Profile 2"_s, u"Play"_s, std::nullopt}};
    return list;
}

// A heavy user's settings, so that each write takes long enough for a kill to land inside it.
inline void prepare(Store& store, int rememberedSites) {
    store.setEnabledBrowsers({BrowserProfile::chromeBrowserID});
    store.setProfiles(profiles(), BrowserProfile::chromeBrowserID);
    Store::TextMap sites;
    for (int i = 0; i < rememberedSites; ++i)
        sites.insert(u"remembered-%1.example"_s.arg(i), profiles().at(i % 3).id());
    store.setSiteChoices(sites);
}

// One choice in the prompt. Sites, domains and apps come back under other profiles, so a later
// turn overwrites an earlier one; some choices also make a site rule or an app rule.
inline void record(Store& store, qint64 turn) {
    const BrowserProfile& profile = profiles().at((turn * 7 + turn / 3) % 3);
    const auto url = Url::fromString(
        u"https://www.s%1.d%2.example/page/%3?q=%4"_s.arg(turn % 89).arg(turn % 13).arg(turn).arg(
            turn));
    const std::optional<QString> app =
        turn % 5 == 0 ? std::nullopt
                      : std::optional<QString>(u"com.example.app%1"_s.arg(turn % 17));
    const std::optional<QString> title =
        turn % 3 == 0 ? std::optional<QString>(profile.name + u" – Mail"_s) : std::nullopt;
    store.record(*url, app, title, profile, turn % 4 == 0, turn % 6 == 0);
}

} // namespace corvane::choiceturns
