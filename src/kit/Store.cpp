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
    const QStringList enabledBrowsers = enabledBrowsers_;
    const Fields before = fields_;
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
    tell(before.browserProfiles != fields_.browserProfiles, &Store::browserProfilesChanged);
    tell(before.hiddenProfiles != fields_.hiddenProfiles, &Store::hiddenProfilesChanged);
    tell(before.defaultNewWindow != fields_.defaultNewWindow, &Store::defaultNewWindowChanged);
    tell(before.pinned != fields_.pinned, &Store::pinnedChanged);
    tell(before.privateSites != fields_.privateSites, &Store::privateSitesChanged);
    tell(before.appPins != fields_.appPins, &Store::appPinsChanged);
    tell(before.siteChoices != fields_.siteChoices, &Store::siteChoicesChanged);
    tell(before.domainChoices != fields_.domainChoices, &Store::domainChoicesChanged);
    tell(before.appChoices != fields_.appChoices, &Store::appChoicesChanged);
    tell(before.lastProfile != fields_.lastProfile, &Store::lastProfileChanged);
    tell(before.promptModifier != fields_.promptModifier, &Store::promptModifierChanged);
    tell(before.unwrapsLinks != fields_.unwrapsLinks, &Store::unwrapsLinksChanged);
    tell(before.opensUnwrappedLinks != fields_.opensUnwrappedLinks,
         &Store::opensUnwrappedLinksChanged);
    tell(before.stripsTracking != fields_.stripsTracking, &Store::stripsTrackingChanged);
}

Store::Decoded Store::decode(const KeyValueStorage& values) {
    Decoded decoded;
    Fields& fields = decoded.fields;
    // The lists keep their texts when an item is of another type, as the maps below do.
    decoded.enabledBrowsers = plist::textItems(values.value(keys::enabledBrowsers));
    fields.browserProfiles = decodeProfileLists(values.value(keys::browserProfiles)).value_or(ProfileLists{});
    if (auto hidden = plist::textItems(values.value(keys::hiddenProfiles)))
        fields.hiddenProfiles = QSet<QString>(hidden->cbegin(), hidden->cend());
    const QVariant newWindow = values.value(keys::defaultNewWindow);
    fields.defaultNewWindow = plist::isBoolean(newWindow) && newWindow.toBool();
    // The maps keep their text entries when some other entry is of the wrong type: one odd
    // entry must not cost every rule or choice at the next write.
    fields.pinned = plist::textEntries(values.value(keys::pinned)).value_or(TextMap{});
    // Only sites that have a rule count; the rest is left for a write to drop.
    if (auto sites = plist::textItems(values.value(keys::privateSites))) {
        for (const QString& site : *sites)
            if (fields.pinned.contains(site))
                fields.privateSites.insert(site);
    }
    fields.appPins = decodeAppPins(values.value(keys::appPins)).value_or(QSet<AppPin>{});
    fields.siteChoices = plist::textEntries(values.value(keys::siteChoices)).value_or(TextMap{});
    fields.domainChoices = plist::textEntries(values.value(keys::domainChoices)).value_or(TextMap{});
    fields.appChoices = plist::textEntries(values.value(keys::appChoices)).value_or(TextMap{});
    const QVariant last = values.value(keys::lastProfile);
    if (plist::isText(last))
        fields.lastProfile = last.toString();
    // Anything but a text is as good as no choice: the desktop's default holds.
    const QVariant modifier = values.value(keys::promptModifier);
    if (plist::isText(modifier))
        fields.promptModifier = modifier.toString();
    const QVariant unwraps = values.value(keys::unwrapsLinks);
    fields.unwrapsLinks = !plist::isBoolean(unwraps) || unwraps.toBool();
    const QVariant opensInside = values.value(keys::opensUnwrappedLinks);
    fields.opensUnwrappedLinks = plist::isBoolean(opensInside) && opensInside.toBool();
    const QVariant strips = values.value(keys::stripsTracking);
    fields.stripsTracking = plist::isBoolean(strips) && strips.toBool();
    const auto version = plist::integer(values.value(keys::version));
    decoded.currentFormat = version && *version >= formatVersion;
    return decoded;
}

void Store::load(Decoded decoded) {
    enabledBrowsers_ = std::move(decoded.enabledBrowsers).value_or(defaultEnabledBrowsers_);
    fields_ = std::move(decoded.fields);
    // lastProfile is written back at once (and removed when it did not hold a text).
    writeLastProfile();
    if (!decoded.currentFormat)
        migrateFromVersion1();
}

void Store::migrateFromVersion1() {
    // Format 1 knew only Safari and stored bare profile names where format 2 stores profile ids.
    if (auto names = plist::textArray(defaults_.value(keys::legacyProfiles));
        names && !fields_.browserProfiles.contains(BrowserProfile::safariBrowserID)) {
        QList<BrowserProfile> safari;
        for (const QString& name : *names)
            safari.append(BrowserProfile{BrowserProfile::safariBrowserID, name, name, std::nullopt});
        fields_.browserProfiles.insert(BrowserProfile::safariBrowserID, safari);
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
    migrateMap(fields_.pinned, keys::pinned, &Store::pinnedChanged);
    migrateMap(fields_.siteChoices, keys::siteChoices, &Store::siteChoicesChanged);
    migrateMap(fields_.domainChoices, keys::domainChoices, &Store::domainChoicesChanged);
    migrateMap(fields_.appChoices, keys::appChoices, &Store::appChoicesChanged);
    if (fields_.lastProfile && !isProfileID(*fields_.lastProfile)) {
        fields_.lastProfile = safariProfileID(*fields_.lastProfile);
        Q_EMIT lastProfileChanged();
    }
    writeLastProfile();
    defaults_.setValue(keys::legacyProfiles, QVariant());
    defaults_.setValue(keys::version, QVariant(formatVersion));
}

void Store::setEnabledBrowsers(const QStringList& value) {
    assign(enabledBrowsers_, value, [this] { writeEnabledBrowsers(); },
           &Store::enabledBrowsersChanged);
}

void Store::setHiddenProfiles(const QSet<QString>& value) {
    assign(fields_.hiddenProfiles, value, [this] { writeHiddenProfiles(); },
           &Store::hiddenProfilesChanged);
}

void Store::setDefaultNewWindow(bool value) {
    assign(
        fields_.defaultNewWindow, value,
        [this] { defaults_.setValue(keys::defaultNewWindow, QVariant(fields_.defaultNewWindow)); },
        &Store::defaultNewWindowChanged);
}

void Store::setPinned(const TextMap& value) {
    // A rule that goes takes its private mark along, so a new rule for the site starts plain.
    QSet<QString> stillPinned;
    for (const QString& site : std::as_const(fields_.privateSites))
        if (value.contains(site))
            stillPinned.insert(site);
    setPrivateSites(stillPinned);
    assign(fields_.pinned, value, [this] { writeTextMap(fields_.pinned, keys::pinned); }, &Store::pinnedChanged);
}

void Store::setPrivateSites(const QSet<QString>& value) {
    assign(fields_.privateSites, value, [this] { writePrivateSites(); }, &Store::privateSitesChanged);
}

void Store::setAppPins(const QSet<AppPin>& value) {
    assign(fields_.appPins, value, [this] { writeAppPins(); }, &Store::appPinsChanged);
}

void Store::setSiteChoices(const TextMap& value) {
    assign(fields_.siteChoices, value, [this] { writeTextMap(fields_.siteChoices, keys::siteChoices); },
           &Store::siteChoicesChanged);
}

void Store::setDomainChoices(const TextMap& value) {
    assign(fields_.domainChoices, value, [this] { writeTextMap(fields_.domainChoices, keys::domainChoices); },
           &Store::domainChoicesChanged);
}

void Store::setAppChoices(const TextMap& value) {
    assign(fields_.appChoices, value, [this] { writeTextMap(fields_.appChoices, keys::appChoices); },
           &Store::appChoicesChanged);
}

void Store::setLastProfile(const std::optional<QString>& value) {
    assign(fields_.lastProfile, value, [this] { writeLastProfile(); }, &Store::lastProfileChanged);
}

void Store::setPromptModifier(const std::optional<QString>& value) {
    assign(fields_.promptModifier, value,
           [this] {
               defaults_.setValue(keys::promptModifier, fields_.promptModifier ? QVariant(*fields_.promptModifier) : QVariant());
           },
           &Store::promptModifierChanged);
}

void Store::setUnwrapsLinks(bool value) {
    assign(fields_.unwrapsLinks, value,
           [this] { defaults_.setValue(keys::unwrapsLinks, QVariant(fields_.unwrapsLinks)); },
           &Store::unwrapsLinksChanged);
}

void Store::setOpensUnwrappedLinks(bool value) {
    // Off is the key's absence: the file is as a build without the option wrote it.
    assign(
        fields_.opensUnwrappedLinks, value,
        [this] {
            defaults_.setValue(keys::opensUnwrappedLinks, fields_.opensUnwrappedLinks ? QVariant(true) : QVariant());
        },
        &Store::opensUnwrappedLinksChanged);
}

void Store::setStripsTracking(bool value) {
    assign(fields_.stripsTracking, value,
           [this] { defaults_.setValue(keys::stripsTracking, QVariant(fields_.stripsTracking)); },
           &Store::stripsTrackingChanged);
}

void Store::setProfiles(const QList<BrowserProfile>& profiles, const QString& browserID) {
    const auto it = fields_.browserProfiles.constFind(browserID);
    if (it != fields_.browserProfiles.constEnd() && *it == profiles)
        return;
    fields_.browserProfiles.insert(browserID, profiles);
    writeBrowserProfiles();
    Q_EMIT browserProfilesChanged();
}

QList<BrowserProfile> Store::profiles() const {
    QList<BrowserProfile> visible;
    for (const QString& browserID : enabledBrowsers_) {
        const auto it = fields_.browserProfiles.constFind(browserID);
        if (it == fields_.browserProfiles.constEnd())
            continue;
        for (const BrowserProfile& profile : *it)
            if (!fields_.hiddenProfiles.contains(profile.id()))
                visible.append(profile);
    }
    return visible;
}

std::optional<BrowserProfile> Store::profile(const QString& withID) const {
    for (const QList<BrowserProfile>& list : fields_.browserProfiles)
        for (const BrowserProfile& profile : list)
            if (profile.id() == withID)
                return profile;
    return std::nullopt;
}

std::optional<QString> Store::distinguishingDetail(const BrowserProfile& profile) const {
    if (!profile.detail)
        return std::nullopt;
    const QList<BrowserProfile> siblings = fields_.browserProfiles.value(profile.browserID);
    const auto sameName = std::count_if(siblings.cbegin(), siblings.cend(),
                                        [&](const BrowserProfile& p) { return p.name == profile.name; });
    return sameName >= 2 ? profile.detail : std::nullopt;
}

void Store::writeEnabledBrowsers() {
    defaults_.setValue(keys::enabledBrowsers, plist::fromTextArray(enabledBrowsers_));
}

void Store::writeBrowserProfiles() {
    QJsonObject object;
    for (auto it = fields_.browserProfiles.cbegin(); it != fields_.browserProfiles.cend(); ++it) {
        QJsonArray array;
        for (const BrowserProfile& profile : *it)
            array.append(profile.toJson());
        object.insert(it.key(), array);
    }
    defaults_.setValue(keys::browserProfiles, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void Store::writeHiddenProfiles() {
    QStringList sorted(fields_.hiddenProfiles.cbegin(), fields_.hiddenProfiles.cend());
    std::sort(sorted.begin(), sorted.end());
    defaults_.setValue(keys::hiddenProfiles, plist::fromTextArray(sorted));
}

void Store::writePrivateSites() {
    QStringList sorted(fields_.privateSites.cbegin(), fields_.privateSites.cend());
    std::sort(sorted.begin(), sorted.end());
    // None left: the key goes, and the file is as an older build wrote it.
    defaults_.setValue(keys::privateSites, sorted.isEmpty() ? QVariant() : plist::fromTextArray(sorted));
}

void Store::writeAppPins() {
    defaults_.setValue(keys::appPins, QJsonDocument(appPinsToJson(fields_.appPins)).toJson(QJsonDocument::Compact));
}

void Store::writeTextMap(const TextMap& map, const QString& key) {
    defaults_.setValue(key, plist::fromTextDictionary(map));
}

void Store::writeLastProfile() {
    defaults_.setValue(keys::lastProfile, fields_.lastProfile ? QVariant(*fields_.lastProfile) : QVariant());
}

} // namespace corvane
