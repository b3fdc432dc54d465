// The Store's decisions: rules, suggestion and the bookkeeping of choices.
#include "kit/AccountHint.h"
#include "kit/ProfileMatch.h"
#include "kit/Store.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// Second-level labels under which a registrable domain keeps three labels (example.co.uk).
const QSet<QString>& secondLevelLabels() {
    static const QSet<QString> labels{
        u"co"_s,  u"com"_s,    u"net"_s,  u"org"_s,   u"ac"_s,     u"gov"_s,        u"govt"_s,
        u"edu"_s, u"ltd"_s,    u"plc"_s,  u"school"_s, u"geek"_s,  u"gen"_s,        u"kiwi"_s,
        u"maori"_s, u"iwi"_s,  u"health"_s, u"mil"_s, u"parliament"_s, u"cri"_s,     u"nhs"_s};
    return labels;
}

const BrowserProfile* findByID(const QList<BrowserProfile>& profiles, const QString& id) {
    for (const BrowserProfile& profile : profiles)
        if (profile.id() == id)
            return &profile;
    return nullptr;
}

QStringList namesOf(const QList<BrowserProfile>& profiles) {
    QStringList names;
    names.reserve(profiles.size());
    for (const BrowserProfile& profile : profiles)
        names.append(profile.name);
    return names;
}

} // namespace

std::optional<QString> Store::siteKey(const Url& url) {
    QString host = url.asciiHost().toLower();
    if (host.isEmpty())
        return std::nullopt;
    // "www." alone is the whole name, not a prefix: the key is never empty.
    if (host.startsWith(u"www."_s) && host.size() > 4)
        host.remove(0, 4);
    return host;
}

QString Store::domainKey(const QString& siteKey) {
    const QStringList labels = siteKey.split(u'.', Qt::SkipEmptyParts);
    if (labels.size() < 3)
        return siteKey;
    qsizetype keep = 2;
    if (labels.last().size() == 2 && secondLevelLabels().contains(labels[labels.size() - 2]))
        keep = 3;
    return labels.sliced(labels.size() - keep).join(u'.');
}

std::optional<QString> Store::profileName(const std::optional<QString>& inTitle) const {
    if (!inTitle)
        return std::nullopt;
    return ProfileMatch::profile(*inTitle, namesOf(profiles()));
}

std::optional<Store::PinnedChoice> Store::pinnedChoice(const Url& url,
                                                       const std::optional<QString>& sourceApplicationID,
                                                       const std::optional<QString>& sourceWindowTitle) const {
    const QList<BrowserProfile> visible = profiles();
    if (const auto site = siteKey(url)) {
        const auto it = fields_.pinned.constFind(*site);
        if (it != fields_.pinned.constEnd())
            if (const BrowserProfile* profile = findByID(visible, *it))
                return PinnedChoice{Pin::site(*site, *it), *profile, fields_.privateSites.contains(*site)};
    }
    if (!sourceApplicationID || fields_.appPins.isEmpty())
        return std::nullopt;
    const auto name = sourceWindowTitle ? ProfileMatch::profile(*sourceWindowTitle, namesOf(visible))
                                        : std::nullopt;
    if (!name)
        return std::nullopt;
    for (const BrowserProfile& profile : visible) {
        if (profile.name != *name)
            continue;
        const AppPin pin{*sourceApplicationID, profile.id()};
        if (fields_.appPins.contains(pin))
            return PinnedChoice{Pin::app(pin), profile};
    }
    return std::nullopt;
}

QStringList Store::candidateIDs(const Url& url, const std::optional<QString>& sourceApplicationID) const {
    QStringList ids;
    const auto add = [&ids](const TextMap& map, const QString& key) {
        const auto it = map.constFind(key);
        if (it != map.constEnd())
            ids.append(*it);
    };
    if (const auto site = siteKey(url)) {
        add(fields_.siteChoices, *site);
        add(fields_.domainChoices, domainKey(*site));
    }
    if (sourceApplicationID)
        add(fields_.appChoices, *sourceApplicationID);
    if (fields_.lastProfile)
        ids.append(*fields_.lastProfile);
    return ids;
}

std::optional<BrowserProfile> Store::suggestion(const Url& url,
                                                const std::optional<QString>& sourceApplicationID,
                                                const std::optional<QString>& sourceWindowTitle) const {
    if (auto grounded = groundedSuggestion(url, sourceApplicationID, sourceWindowTitle))
        return grounded;
    const QList<BrowserProfile> visible = profiles();
    return visible.isEmpty() ? std::nullopt : std::optional<BrowserProfile>(visible.first());
}

std::optional<BrowserProfile> Store::groundedSuggestion(
    const Url& url, const std::optional<QString>& sourceApplicationID,
    const std::optional<QString>& sourceWindowTitle) const {
    if (auto grounded = groundedSuggestionWithReason(url, sourceApplicationID, sourceWindowTitle))
        return std::move(grounded->profile);
    return std::nullopt;
}

std::optional<Store::GroundedSuggestion> Store::groundedSuggestionWithReason(
    const Url& url, const std::optional<QString>& sourceApplicationID,
    const std::optional<QString>& sourceWindowTitle) const {
    const QList<BrowserProfile> visible = profiles();
    if (visible.isEmpty())
        return std::nullopt;
    const QStringList remembered = candidateIDs(url, sourceApplicationID);

    // In the order they count, each with what stands behind it.
    QList<std::pair<QString, SuggestionReason>> ordered;
    if (const auto rule = pinnedChoice(url, sourceApplicationID, sourceWindowTitle))
        ordered.append({rule->profile.id(), SuggestionReason::rule});
    // The account the link names, where a profile is signed in to it: below a rule, above all
    // that is only likely.
    if (const auto account = accountHint(url)) {
        for (const BrowserProfile& profile : visible) {
            if (profile.detail && profile.detail->compare(*account, Qt::CaseInsensitive) == 0) {
                ordered.append({profile.id(), SuggestionReason::account});
                break;
            }
        }
    }
    const auto name = sourceWindowTitle ? ProfileMatch::profile(*sourceWindowTitle, namesOf(visible))
                                        : std::nullopt;
    if (name) {
        // Among same-named profiles (of different browsers), the first listed one that is
        // remembered at all wins; else the first listed.
        const BrowserProfile* titled = nullptr;
        for (const BrowserProfile& profile : visible) {
            if (profile.name != *name)
                continue;
            if (remembered.contains(profile.id())) {
                titled = &profile;
                break;
            }
            if (!titled)
                titled = &profile;
        }
        if (titled)
            ordered.append({titled->id(), SuggestionReason::windowTitle});
    }
    for (const QString& id : remembered)
        ordered.append({id, SuggestionReason::earlierChoice});
    for (const auto& [id, reason] : ordered)
        if (const BrowserProfile* profile = findByID(visible, id))
            return GroundedSuggestion{*profile, reason};
    return std::nullopt;
}

void Store::record(const Url& url, const std::optional<QString>& sourceApplicationID,
                   const std::optional<QString>& sourceWindowTitle, const BrowserProfile& profile,
                   bool always, bool alwaysFromApp, bool privateWindow) {
    const QString id = profile.id();
    // Copy a large map only when the entry really changes.
    const auto assign = [](const TextMap& current, const QString& key, const QString& value) {
        const auto it = current.constFind(key);
        if (it != current.constEnd() && *it == value)
            return current;
        TextMap updated = current;
        updated.insert(key, value);
        return updated;
    };
    if (privateWindow) {
        if (const auto site = siteKey(url); site && always) {
            setPinned(assign(fields_.pinned, *site, id));
            QSet<QString> sites = fields_.privateSites;
            sites.insert(*site);
            setPrivateSites(sites);
        }
        return;
    }
    if (const auto site = siteKey(url)) {
        setSiteChoices(assign(fields_.siteChoices, *site, id));
        setDomainChoices(assign(fields_.domainChoices, domainKey(*site), id));
        if (always) {
            setPinned(assign(fields_.pinned, *site, id));
            // Chosen for a normal window this time: the rule opens normally from now on.
            QSet<QString> sites = fields_.privateSites;
            sites.remove(*site);
            setPrivateSites(sites);
        }
    }
    if (sourceApplicationID) {
        setAppChoices(assign(fields_.appChoices, *sourceApplicationID, id));
        if (alwaysFromApp && profileName(sourceWindowTitle) == profile.name)
            addAppPin(*sourceApplicationID, profile);
    }
    setLastProfile(id);
}

void Store::addAppPin(const QString& appID, const BrowserProfile& profile) {
    // At most one rule per app and profile name: a rule for a same-named profile of another
    // browser is replaced. Rules whose profile is no longer known stay.
    QSet<AppPin> pins = fields_.appPins;
    for (auto it = pins.begin(); it != pins.end();) {
        const auto known = it->appID == appID ? this->profile(it->profileID) : std::nullopt;
        if (known && known->name == profile.name)
            it = pins.erase(it);
        else
            ++it;
    }
    pins.insert(AppPin{appID, profile.id()});
    setAppPins(pins);
}

bool Store::contains(const Pin& pin) const {
    if (pin.isSite()) {
        const auto it = fields_.pinned.constFind(pin.siteRule().siteKey);
        return it != fields_.pinned.constEnd() && *it == pin.siteRule().profileID;
    }
    return fields_.appPins.contains(pin.appRule());
}

void Store::forget(const Pin& pin) {
    if (!contains(pin))
        return;
    if (pin.isSite()) {
        TextMap updated = fields_.pinned;
        updated.remove(pin.siteRule().siteKey);
        setPinned(updated);
    } else {
        QSet<AppPin> updated = fields_.appPins;
        updated.remove(pin.appRule());
        setAppPins(updated);
    }
}

bool Store::hasHistory() const {
    return !fields_.siteChoices.isEmpty() || !fields_.domainChoices.isEmpty() || !fields_.appChoices.isEmpty() || fields_.lastProfile;
}

void Store::forgetHistory() {
    setSiteChoices({});
    setDomainChoices({});
    setAppChoices({});
    setLastProfile(std::nullopt);
}

} // namespace corvane
