#include "kit/Store.h"

#include "kit/PlistValue.h"
#include "kit/StoreKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvane {

namespace keys = storekeys;

namespace {

std::optional<Store::ProfileLists> decodeProfileLists(const QVariant& stored) {
    if (!plist::isData(stored))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Store::ProfileLists lists;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QList<BrowserProfile> profiles;
        for (const QJsonValue& item : it.value().toArray()) {
            auto profile = BrowserProfile::fromJson(item);
            if (!profile)
                return std::nullopt; // one unreadable profile spoils the whole value
            profiles.append(std::move(*profile));
        }
        lists.insert(it.key(), std::move(profiles));
    }
    return lists;
}

std::optional<QSet<AppPin>> decodeAppPins(const QVariant& stored) {
    if (!plist::isData(stored))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QSet<AppPin> pins;
    for (const QJsonValue& item : document.array()) {
        auto pin = AppPin::fromJson(item);
        if (!pin)
            return std::nullopt;
        pins.insert(std::move(*pin));
    }
    return pins;
}

QString safariProfileID(const QString& name) {
    return BrowserProfile::safariBrowserID + u':' + name;
}

// A file without its version (or with one of another type) may already hold format-2 ids;
// prefixing one of them again would make it match nothing.
bool isProfileID(const QString& text) {
    const QStringList& browserIDs = BrowserProfile::knownBrowserIDs;
    return std::any_of(browserIDs.cbegin(), browserIDs.cend(), [&text](const QString& browserID) {
        return text.size() > browserID.size() && text.startsWith(browserID) &&
               text[browserID.size()] == u':';
    });
}

Store::TextMap toSafariIDs(Store::TextMap map) {
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!isProfileID(it.value()))
            it.value() = safariProfileID(it.value());
    return map;
}

} // namespace

Store::Store(KeyValueStorage& defaults, QObject* parent)
    : Store(defaults, QStringList{BrowserProfile::safariBrowserID}, parent) {}

Store::Store(KeyValueStorage& defaults, QStringList defaultEnabledBrowsers, QObject* parent)
    : Store(defaults, std::move(defaultEnabledBrowsers), decode(defaults), parent) {}

Store::Store(KeyValueStorage& defaults, QStringList defaultEnabledBrowsers, Decoded decoded, QObject* parent)
    : QObject(parent), defaults_(defaults), defaultEnabledBrowsers_(std::move(defaultEnabledBrowsers)) {
    load(std::move(decoded));
}

void Store::reload() {
    const QStringList enabledBrowsers = std::exchange(enabledBrowsers_, {});
    const ProfileLists browserProfiles = std::exchange(browserProfiles_, {});
    const QSet<QString> hiddenProfiles = std::exchange(hiddenProfiles_, {});
    const bool defaultNewWindow = defaultNewWindow_;
    const TextMap pinned = std::exchange(pinned_, {});
    const QSet<QString> privateSites = std::exchange(privateSites_, {});
    const QSet<AppPin> appPins = std::exchange(appPins_, {});
    const TextMap siteChoices = std::exchange(siteChoices_, {});
    const TextMap domainChoices = std::exchange(domainChoices_, {});
    const TextMap appChoices = std::exchange(appChoices_, {});
    const std::optional<QString> lastProfile = std::exchange(lastProfile_, {});
    const std::optional<QString> promptModifier = std::exchange(promptModifier_, {});
    const bool unwrapsLinks = unwrapsLinks_;
    const bool stripsTracking = stripsTracking_;
    {
        // load() tells of what a migration changes; here every field is told below, once.
        const QSignalBlocker loading(this);
        load(decode(defaults_));
    }
    const auto tell = [this](bool changed, void (Store::*signal)()) {
        if (changed)
            Q_EMIT(this->*signal)();
    };
    tell(enabledBrowsers != enabledBrowsers_, &Store::enabledBrowsersChanged);
    tell(browserProfiles != browserProfiles_, &Store::browserProfilesChanged);
    tell(hiddenProfiles != hiddenProfiles_, &Store::hiddenProfilesChanged);
    tell(defaultNewWindow != defaultNewWindow_, &Store::defaultNewWindowChanged);
    tell(pinned != pinned_, &Store::pinnedChanged);
    tell(privateSites != privateSites_, &Store::privateSitesChanged);
    tell(appPins != appPins_, &Store::appPinsChanged);
    tell(siteChoices != siteChoices_, &Store::siteChoicesChanged);
    tell(domainChoices != domainChoices_, &Store::domainChoicesChanged);
    tell(appChoices != appChoices_, &Store::appChoicesChanged);
    tell(lastProfile != lastProfile_, &Store::lastProfileChanged);
    tell(promptModifier != promptModifier_, &Store::promptModifierChanged);
    tell(unwrapsLinks != unwrapsLinks_, &Store::unwrapsLinksChanged);
    tell(stripsTracking != stripsTracking_, &Store::stripsTrackingChanged);
}

Store::Decoded Store::decode(const KeyValueStorage& values) {
    Decoded decoded;
    // The lists keep their texts when an item is of another type, as the maps below do.
    decoded.enabledBrowsers = plist::textItems(values.objectForKey(keys::enabledBrowsers));
    decoded.browserProfiles = decodeProfileLists(values.objectForKey(keys::browserProfiles)).value_or(ProfileLists{});
    if (auto hidden = plist::textItems(values.objectForKey(keys::hiddenProfiles)))
        decoded.hiddenProfiles = QSet<QString>(hidden->cbegin(), hidden->cend());
    const QVariant newWindow = values.objectForKey(keys::defaultNewWindow);
    decoded.defaultNewWindow = plist::isBoolean(newWindow) && newWindow.toBool();
    // The maps keep their text entries when some other entry is of the wrong type: one odd
    // entry must not cost every rule or choice at the next write.
    decoded.pinned = plist::textEntries(values.objectForKey(keys::pinned)).value_or(TextMap{});
    // Only sites that have a rule count; the rest is left for a write to drop.
    if (auto sites = plist::textItems(values.objectForKey(keys::privateSites))) {
        for (const QString& site : *sites)
            if (decoded.pinned.contains(site))
                decoded.privateSites.insert(site);
    }
    decoded.appPins = decodeAppPins(values.objectForKey(keys::appPins)).value_or(QSet<AppPin>{});
    decoded.siteChoices = plist::textEntries(values.objectForKey(keys::siteChoices)).value_or(TextMap{});
    decoded.domainChoices = plist::textEntries(values.objectForKey(keys::domainChoices)).value_or(TextMap{});
    decoded.appChoices = plist::textEntries(values.objectForKey(keys::appChoices)).value_or(TextMap{});
    const QVariant last = values.objectForKey(keys::lastProfile);
    if (plist::isText(last))
        decoded.lastProfile = last.toString();
    // Anything but a text is as good as no choice: the desktop's default holds.
    const QVariant modifier = values.objectForKey(keys::promptModifier);
    if (plist::isText(modifier))
        decoded.promptModifier = modifier.toString();
    const QVariant unwraps = values.objectForKey(keys::unwrapsLinks);
    decoded.unwrapsLinks = !plist::isBoolean(unwraps) || unwraps.toBool();
    const QVariant strips = values.objectForKey(keys::stripsTracking);
    decoded.stripsTracking = plist::isBoolean(strips) && strips.toBool();
    const auto version = plist::integer(values.objectForKey(keys::version));
    decoded.currentFormat = version && *version >= formatVersion;
    return decoded;
}

void Store::load(Decoded decoded) {
    enabledBrowsers_ = std::move(decoded.enabledBrowsers).value_or(defaultEnabledBrowsers_);
    browserProfiles_ = std::move(decoded.browserProfiles);
    hiddenProfiles_ = std::move(decoded.hiddenProfiles);
    defaultNewWindow_ = decoded.defaultNewWindow;
    pinned_ = std::move(decoded.pinned);
    privateSites_ = std::move(decoded.privateSites);
    appPins_ = std::move(decoded.appPins);
    siteChoices_ = std::move(decoded.siteChoices);
    domainChoices_ = std::move(decoded.domainChoices);
    appChoices_ = std::move(decoded.appChoices);
    // lastProfile goes through a real assignment, so the key is written back at once
    // (and removed when it did not hold a text).
    lastProfile_ = std::move(decoded.lastProfile);
    writeLastProfile();
    promptModifier_ = std::move(decoded.promptModifier);
    unwrapsLinks_ = decoded.unwrapsLinks;
    stripsTracking_ = decoded.stripsTracking;
    if (!decoded.currentFormat)
        migrateFromVersion1();
}

void Store::migrateFromVersion1() {
    // Format 1 knew only Safari and stored bare profile names where format 2 stores profile ids.
    if (auto names = plist::textArray(defaults_.objectForKey(keys::legacyProfiles));
        names && !browserProfiles_.contains(BrowserProfile::safariBrowserID)) {
        QList<BrowserProfile> safari;
        for (const QString& name : *names)
            safari.append(BrowserProfile{BrowserProfile::safariBrowserID, name, name, std::nullopt});
        browserProfiles_.insert(BrowserProfile::safariBrowserID, safari);
        writeBrowserProfiles();
        Q_EMIT browserProfilesChanged();
    }
    const auto migrateMap = [this](TextMap& field, const QString& key, auto changed) {
        const bool hadEntries = !field.isEmpty();
        field = toSafariIDs(field);
        writeTextMap(field, key);
        if (hadEntries)
            Q_EMIT(this->*changed)();
    };
    migrateMap(pinned_, keys::pinned, &Store::pinnedChanged);
    migrateMap(siteChoices_, keys::siteChoices, &Store::siteChoicesChanged);
    migrateMap(domainChoices_, keys::domainChoices, &Store::domainChoicesChanged);
    migrateMap(appChoices_, keys::appChoices, &Store::appChoicesChanged);
    if (lastProfile_ && !isProfileID(*lastProfile_)) {
        lastProfile_ = safariProfileID(*lastProfile_);
        Q_EMIT lastProfileChanged();
    }
    writeLastProfile();
    defaults_.setObjectForKey(QVariant(), keys::legacyProfiles);
    defaults_.setObjectForKey(QVariant(formatVersion), keys::version);
}

void Store::setEnabledBrowsers(const QStringList& value) {
    assign(enabledBrowsers_, value, [this] { writeEnabledBrowsers(); },
           &Store::enabledBrowsersChanged);
}

void Store::setHiddenProfiles(const QSet<QString>& value) {
    assign(hiddenProfiles_, value, [this] { writeHiddenProfiles(); },
           &Store::hiddenProfilesChanged);
}

void Store::setDefaultNewWindow(bool value) {
    assign(
        defaultNewWindow_, value,
        [this] { defaults_.setObjectForKey(QVariant(defaultNewWindow_), keys::defaultNewWindow); },
        &Store::defaultNewWindowChanged);
}

void Store::setPinned(const TextMap& value) {
    // A rule that goes takes its private mark along, so a new rule for the site starts plain.
    QSet<QString> stillPinned;
    for (const QString& site : std::as_const(privateSites_))
        if (value.contains(site))
            stillPinned.insert(site);
    setPrivateSites(stillPinned);
    assign(pinned_, value, [this] { writeTextMap(pinned_, keys::pinned); }, &Store::pinnedChanged);
}

void Store::setPrivateSites(const QSet<QString>& value) {
    assign(privateSites_, value, [this] { writePrivateSites(); }, &Store::privateSitesChanged);
}

void Store::setAppPins(const QSet<AppPin>& value) {
    assign(appPins_, value, [this] { writeAppPins(); }, &Store::appPinsChanged);
}

void Store::setSiteChoices(const TextMap& value) {
    assign(siteChoices_, value, [this] { writeTextMap(siteChoices_, keys::siteChoices); },
           &Store::siteChoicesChanged);
}

void Store::setDomainChoices(const TextMap& value) {
    assign(domainChoices_, value, [this] { writeTextMap(domainChoices_, keys::domainChoices); },
           &Store::domainChoicesChanged);
}

void Store::setAppChoices(const TextMap& value) {
    assign(appChoices_, value, [this] { writeTextMap(appChoices_, keys::appChoices); },
           &Store::appChoicesChanged);
}

void Store::setLastProfile(const std::optional<QString>& value) {
    assign(lastProfile_, value, [this] { writeLastProfile(); }, &Store::lastProfileChanged);
}

void Store::setPromptModifier(const std::optional<QString>& value) {
    assign(promptModifier_, value,
           [this] {
               defaults_.setObjectForKey(promptModifier_ ? QVariant(*promptModifier_) : QVariant(),
                                         keys::promptModifier);
           },
           &Store::promptModifierChanged);
}

void Store::setUnwrapsLinks(bool value) {
    assign(unwrapsLinks_, value,
           [this] { defaults_.setObjectForKey(QVariant(unwrapsLinks_), keys::unwrapsLinks); },
           &Store::unwrapsLinksChanged);
}

void Store::setStripsTracking(bool value) {
    assign(stripsTracking_, value,
           [this] { defaults_.setObjectForKey(QVariant(stripsTracking_), keys::stripsTracking); },
           &Store::stripsTrackingChanged);
}

void Store::setProfiles(const QList<BrowserProfile>& profiles, const QString& browserID) {
    const auto it = browserProfiles_.constFind(browserID);
    if (it != browserProfiles_.constEnd() && *it == profiles)
        return;
    browserProfiles_.insert(browserID, profiles);
    writeBrowserProfiles();
    Q_EMIT browserProfilesChanged();
}

QList<BrowserProfile> Store::profiles() const {
    QList<BrowserProfile> visible;
    for (const QString& browserID : enabledBrowsers_) {
        const auto it = browserProfiles_.constFind(browserID);
        if (it == browserProfiles_.constEnd())
            continue;
        for (const BrowserProfile& profile : *it)
            if (!hiddenProfiles_.contains(profile.id()))
                visible.append(profile);
    }
    return visible;
}

std::optional<BrowserProfile> Store::profile(const QString& withID) const {
    for (const QList<BrowserProfile>& list : browserProfiles_)
        for (const BrowserProfile& profile : list)
            if (profile.id() == withID)
                return profile;
    return std::nullopt;
}

std::optional<QString> Store::distinguishingDetail(const BrowserProfile& profile) const {
    if (!profile.detail)
        return std::nullopt;
    const QList<BrowserProfile> siblings = browserProfiles_.value(profile.browserID);
    const auto sameName = std::count_if(siblings.cbegin(), siblings.cend(),
                                        [&](const BrowserProfile& p) { return p.name == profile.name; });
    return sameName >= 2 ? profile.detail : std::nullopt;
}

void Store::writeEnabledBrowsers() {
    defaults_.setObjectForKey(plist::fromTextArray(enabledBrowsers_), keys::enabledBrowsers);
}

void Store::writeBrowserProfiles() {
    QJsonObject object;
    for (auto it = browserProfiles_.cbegin(); it != browserProfiles_.cend(); ++it) {
        QJsonArray array;
        for (const BrowserProfile& profile : *it)
            array.append(profile.toJson());
        object.insert(it.key(), array);
    }
    defaults_.setObjectForKey(QJsonDocument(object).toJson(QJsonDocument::Compact), keys::browserProfiles);
}

void Store::writeHiddenProfiles() {
    QStringList sorted(hiddenProfiles_.cbegin(), hiddenProfiles_.cend());
    std::sort(sorted.begin(), sorted.end());
    defaults_.setObjectForKey(plist::fromTextArray(sorted), keys::hiddenProfiles);
}

void Store::writePrivateSites() {
    QStringList sorted(privateSites_.cbegin(), privateSites_.cend());
    std::sort(sorted.begin(), sorted.end());
    // None left: the key goes, and the file is as an older build wrote it.
    defaults_.setObjectForKey(sorted.isEmpty() ? QVariant() : plist::fromTextArray(sorted),
                              keys::privateSites);
}

void Store::writeAppPins() {
    defaults_.setObjectForKey(QJsonDocument(appPinsToJson(appPins_)).toJson(QJsonDocument::Compact), keys::appPins);
}

void Store::writeTextMap(const TextMap& map, const QString& key) {
    defaults_.setObjectForKey(plist::fromTextDictionary(map), key);
}

void Store::writeLastProfile() {
    defaults_.setObjectForKey(lastProfile_ ? QVariant(*lastProfile_) : QVariant(), keys::lastProfile);
}

} // namespace corvane
