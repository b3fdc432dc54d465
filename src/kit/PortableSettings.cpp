#include "kit/PortableSettings.h"

#include "kit/StoreKeys.h"
#include "kit/Url.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

const QString formatName = u"com.nerlo.corvane.settings"_s;

// Longer than any id, site or app a person keeps; a longer text is no setting of ours.
constexpr qsizetype maxTextLength = 2048;

bool isPlainText(const QString& text) {
    return !text.isEmpty() && text.size() <= maxTextLength &&
           std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QJsonArray sortedArray(const QSet<QString>& set) {
    QStringList sorted(set.cbegin(), set.cend());
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

QJsonObject textObject(const Store::TextMap& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Reads one file's sections; the first fault found ends the reading with its sentence.
class Reader {
public:
    std::optional<QString> fault;

    void fail(const QString& where, const QString& what) {
        if (!fault)
            fault = u"%1 %2."_s.arg(where, what);
    }

    // `parent`'s member `key`: none where it is left out, a fault where it is of another kind.
    std::optional<QJsonValue> member(const QJsonObject& parent, const QString& key,
                                     bool (QJsonValue::*isKind)() const, const QString& otherKind) {
        const QJsonValue value = parent.value(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!(value.*isKind)()) {
            fail(u"“%1”"_s.arg(key), otherKind);
            return std::nullopt;
        }
        return value;
    }

    QJsonObject object(const QJsonObject& parent, const QString& key) {
        return member(parent, key, &QJsonValue::isObject, u"is not an object"_s).value_or(QJsonValue()).toObject();
    }

    QJsonArray array(const QJsonObject& parent, const QString& key) {
        return member(parent, key, &QJsonValue::isArray, u"is not a list"_s).value_or(QJsonValue()).toArray();
    }

    std::optional<bool> boolean(const QJsonObject& parent, const QString& key) {
        const auto value = member(parent, key, &QJsonValue::isBool, u"is neither true nor false"_s);
        return value ? std::optional<bool>(value->toBool()) : std::nullopt;
    }

    std::optional<QString> text(const QJsonValue& value, const QString& where) {
        if (!value.isString() || !isPlainText(value.toString())) {
            fail(where, u"is not a text of one line"_s);
            return std::nullopt;
        }
        return value.toString();
    }

    QStringList texts(const QJsonObject& parent, const QString& key) {
        QStringList list;
        const QJsonArray items = array(parent, key);
        for (qsizetype i = 0; i < items.size(); ++i)
            if (auto item = text(items[i], u"Item %1 of “%2”"_s.arg(i + 1).arg(key)))
                list.append(*item);
        return list;
    }

    Store::TextMap textMap(const QJsonObject& parent, const QString& key) {
        Store::TextMap map;
        const QJsonObject entries = object(parent, key);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const QString where = u"“%1” in “%2”"_s.arg(it.key(), key);
            if (!isPlainText(it.key()))
                fail(u"A name in “%1”"_s.arg(key), u"is not a text of one line"_s);
            else if (auto value = text(it.value(), where))
                map.insert(it.key(), *value);
        }
        return map;
    }
};

// Controls that reorder how a text is shown (U+202E shows "evil\u202Eexe.desktop" as
// "evilpotksed.exe"): in an app id they make one app look like another.
bool hasBidiControl(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
               (u >= 0x2066 && u <= 0x2069);
    });
}

// The first name given twice in one object, as where it is: Qt's reader keeps one of them
// silently, and which one the user meant is not for an import to guess. `bytes` is JSON that
// Qt read without fault.
std::optional<QString> duplicateName(const QByteArray& bytes) {
    struct Level {
        bool object = false;
        QString name; // the member this object or list is the value of
        QSet<QString> names;
        bool nameNext = false;
    };
    QList<Level> levels;
    QString lastName;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '{' || c == '[') {
            // An item of a list goes by the list's name.
            const QString name = levels.isEmpty() ? QString() : levels.last().object ? lastName : levels.last().name;
            levels.append({c == '{', name, {}, c == '{'});
        } else if ((c == '}' || c == ']') && !levels.isEmpty()) {
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty()) {
            levels.last().nameNext = levels.last().object;
        } else if (c == '"') {
            QString text;
            QByteArray run;
            for (++i; i < bytes.size() && bytes[i] != '"'; ++i) {
                if (bytes[i] != '\\') {
                    run.append(bytes[i]);
                    continue;
                }
                text += QString::fromUtf8(run);
                run.clear();
                if (++i >= bytes.size())
                    break;
                const char escaped = bytes[i];
                if (escaped == 'u') {
                    text += QChar(char16_t(bytes.mid(i + 1, 4).toUShort(nullptr, 16)));
                    i += 4;
                } else {
                    static constexpr char from[] = "bfnrt", to[] = "\b\f\n\r\t";
                    const char* at = std::strchr(from, escaped);
                    text += QChar::fromLatin1(at && escaped ? to[at - from] : escaped);
                }
            }
            text += QString::fromUtf8(run);
            if (!levels.isEmpty() && levels.last().nameNext) {
                Level& level = levels.last();
                level.nameNext = false;
                if (level.names.contains(text))
                    return level.name.isEmpty() ? u"“%1” is given twice."_s.arg(text)
                                                : u"“%1” in “%2” is given twice."_s.arg(text, level.name);
                level.names.insert(text);
                lastName = text;
            }
        }
    }
    return std::nullopt;
}

// The names of the modifiers a prompt may be brought by, as the settings store them.
bool isModifierName(const QString& name) {
    return name == u"shift"_s || name == u"option"_s || name == u"command"_s || name == u"super"_s;
}

// A count as the messages write it: 100,000.
QString thousands(qsizetype count) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

// The site key a rule names: exactly what the Store makes of a link to that host.
bool isSiteKey(const QString& site) {
    if (!isPlainText(site))
        return false;
    const auto url = Url::fromString(u"https://"_s + site + u'/');
    return url && Store::siteKey(*url) == site;
}

} // namespace

PortableSettings PortableSettings::of(const Store& store) {
    PortableSettings settings;
    if (store.defaults().value(storekeys::enabledBrowsers).isValid())
        settings.enabledBrowsers = store.enabledBrowsers();
    else
        settings.browsersInUse = store.enabledBrowsers();
    settings.hiddenProfiles = store.hiddenProfiles();
    settings.defaultNewWindow = store.defaultNewWindow();
    settings.promptModifier = store.promptModifier();
    settings.unwrapsLinks = store.unwrapsLinks();
    settings.opensUnwrappedLinks = store.opensUnwrappedLinks();
    settings.stripsTracking = store.stripsTracking();
    settings.siteRules = store.pinned();
    settings.privateSites = store.privateSites();
    settings.appRules = store.appPins();
    settings.siteChoices = store.siteChoices();
    settings.domainChoices = store.domainChoices();
    settings.appChoices = store.appChoices();
    settings.lastProfile = store.lastProfile();
    for (const QList<BrowserProfile>& list : store.browserProfiles())
        for (const BrowserProfile& profile : list)
            settings.profileNames.insert(profile.id(), profile.name);
    return settings;
}

QByteArray PortableSettings::toJson() const {
    QJsonObject options{{u"hiddenProfiles"_s, sortedArray(hiddenProfiles)},
                        {u"defaultNewWindow"_s, defaultNewWindow},
                        {u"unwrapsLinks"_s, unwrapsLinks},
                        {u"opensUnwrappedLinks"_s, opensUnwrappedLinks},
                        {u"stripsTracking"_s, stripsTracking}};
    if (enabledBrowsers)
        options.insert(u"enabledBrowsers"_s, QJsonArray::fromStringList(*enabledBrowsers));
    if (promptModifier)
        options.insert(u"promptModifier"_s, *promptModifier);

    QJsonArray sites;
    for (auto it = siteRules.cbegin(); it != siteRules.cend(); ++it) {
        QJsonObject rule{{u"site"_s, it.key()}, {u"profileID"_s, it.value()}};
        if (privateSites.contains(it.key()))
            rule.insert(u"private"_s, true);
        sites.append(rule);
    }
    const QJsonArray apps = appPinsToJson(appRules);

    QJsonObject choices{{u"sites"_s, textObject(siteChoices)},
                        {u"domains"_s, textObject(domainChoices)},
                        {u"apps"_s, textObject(appChoices)}};
    if (lastProfile)
        choices.insert(u"lastProfile"_s, *lastProfile);

    // Only the names of profiles the file names.
    Store::TextMap names;
    const auto name = [&](const QString& id) {
        if (const auto it = profileNames.constFind(id); it != profileNames.cend())
            names.insert(id, *it);
    };
    for (const QString& id : siteRules)
        name(id);
    for (const AppPin& pin : appRules)
        name(pin.profileID);
    for (const Store::TextMap* map : {&siteChoices, &domainChoices, &appChoices})
        for (const QString& id : *map)
            name(id);
    if (lastProfile)
        name(*lastProfile);

    const QJsonObject file{{u"format"_s, formatName},
                           {u"version"_s, formatVersion},
                           {u"options"_s, options},
                           {u"siteRules"_s, sites},
                           {u"appRules"_s, apps},
                           {u"choices"_s, choices},
                           {u"profileNames"_s, textObject(names)}};
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

std::expected<PortableSettings, QString> PortableSettings::fromJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(u"It is not JSON (%1 at byte %2)."_s.arg(error.errorString()).arg(error.offset));
    const QJsonObject file = document.object();
    if (!document.isObject() || file.value(u"format"_s).toString() != formatName)
        return std::unexpected(u"It is not a file of Corvane’s settings."_s);
    if (const auto duplicate = duplicateName(bytes))
        return std::unexpected(*duplicate);
    const QJsonValue version = file.value(u"version"_s);
    if (!version.isDouble() || version.toDouble() != double(version.toInteger()) || version.toInteger() < 1)
        return std::unexpected(u"Its “version” is not a version number."_s);
    if (version.toInteger() > formatVersion)
        return std::unexpected(u"It was written by a newer Corvane (settings format %1; this one reads %2)."_s
                                   .arg(version.toInteger())
                                   .arg(formatVersion));

    // Counted before anything is read, so an oversized file costs no more than its parse.
    const QJsonObject counted = file.value(u"choices"_s).toObject();
    const qsizetype entries = file.value(u"siteRules"_s).toArray().size() + file.value(u"appRules"_s).toArray().size() +
                              counted.value(u"sites"_s).toObject().size() + counted.value(u"domains"_s).toObject().size() +
                              counted.value(u"apps"_s).toObject().size();
    if (entries > maxEntries)
        return std::unexpected(u"It holds %1 rules and remembered choices; Corvane keeps at most %2."_s
                                   .arg(thousands(entries), thousands(maxEntries)));

    Reader read;
    PortableSettings settings;
    const QJsonObject options = read.object(file, u"options"_s);
    if (options.contains(u"enabledBrowsers"_s)) {
        settings.enabledBrowsers = read.texts(options, u"enabledBrowsers"_s);
        settings.enabledBrowsers->removeDuplicates();
    }
    const QStringList hidden = read.texts(options, u"hiddenProfiles"_s);
    settings.hiddenProfiles = QSet<QString>(hidden.cbegin(), hidden.cend());
    settings.defaultNewWindow = read.boolean(options, u"defaultNewWindow"_s).value_or(false);
    if (const QJsonValue modifier = options.value(u"promptModifier"_s); !modifier.isUndefined())
        settings.promptModifier = read.text(modifier, u"“promptModifier”"_s);
    if (settings.promptModifier && !isModifierName(*settings.promptModifier))
        read.fail(u"“promptModifier”"_s, u"names no modifier Corvane knows (shift, option, command or super)"_s);
    settings.unwrapsLinks = read.boolean(options, u"unwrapsLinks"_s).value_or(true);
    settings.opensUnwrappedLinks = read.boolean(options, u"opensUnwrappedLinks"_s).value_or(false);
    settings.stripsTracking = read.boolean(options, u"stripsTracking"_s).value_or(false);

    const QJsonArray sites = read.array(file, u"siteRules"_s);
    for (qsizetype i = 0; i < sites.size() && !read.fault; ++i) {
        const QString where = u"Site rule %1"_s.arg(i + 1);
        const QJsonObject rule = sites[i].toObject();
        const QString site = rule.value(u"site"_s).toString();
        if (!sites[i].isObject() || !isSiteKey(site)) {
            read.fail(where, u"names no site (a host in lower case, without “www.”)"_s);
            break;
        }
        const auto profileID = read.text(rule.value(u"profileID"_s), where + u"’s “profileID”"_s);
        if (settings.siteRules.contains(site))
            read.fail(where, u"is a second rule for %1"_s.arg(site));
        else if (profileID)
            settings.siteRules.insert(site, *profileID);
        if (read.boolean(rule, u"private"_s).value_or(false))
            settings.privateSites.insert(site);
    }

    const QJsonArray apps = read.array(file, u"appRules"_s);
    for (qsizetype i = 0; i < apps.size() && !read.fault; ++i) {
        const auto pin = AppPin::fromJson(apps[i]);
        if (!pin || !isPlainText(pin->appID) || !isPlainText(pin->profileID))
            read.fail(u"App rule %1"_s.arg(i + 1), u"does not name an “appID” and a “profileID”"_s);
        else if (hasBidiControl(pin->appID))
            read.fail(u"App rule %1"_s.arg(i + 1), u"has an “appID” with a control that reorders its text"_s);
        else
            settings.appRules.insert(*pin);
    }

    const QJsonObject choices = read.object(file, u"choices"_s);
    settings.siteChoices = read.textMap(choices, u"sites"_s);
    settings.domainChoices = read.textMap(choices, u"domains"_s);
    settings.appChoices = read.textMap(choices, u"apps"_s);
    for (auto it = settings.appChoices.cbegin(); it != settings.appChoices.cend(); ++it)
        if (hasBidiControl(it.key()))
            read.fail(u"“%1” in “apps”"_s.arg(it.key()), u"is an app id with a control that reorders its text"_s);
    if (const QJsonValue last = choices.value(u"lastProfile"_s); !last.isUndefined())
        settings.lastProfile = read.text(last, u"“lastProfile”"_s);
    settings.profileNames = read.textMap(file, u"profileNames"_s);

    if (read.fault)
        return std::unexpected(*read.fault);
    return settings;
}

void PortableSettings::applyTo(Store& store) const {
    if (enabledBrowsers)
        store.setEnabledBrowsers(*enabledBrowsers);
    store.setHiddenProfiles(hiddenProfiles);
    store.setDefaultNewWindow(defaultNewWindow);
    store.setPromptModifier(promptModifier);
    store.setUnwrapsLinks(unwrapsLinks);
    store.setOpensUnwrappedLinks(opensUnwrappedLinks);
    store.setStripsTracking(stripsTracking);
    // The rules first: setting them drops the private mark of sites that have none.
    store.setPinned(siteRules);
    store.setPrivateSites(privateSites);
    store.setAppPins(appRules);
    store.setSiteChoices(siteChoices);
    store.setDomainChoices(domainChoices);
    store.setAppChoices(appChoices);
    store.setLastProfile(lastProfile);
}

bool PortableSettings::sameSettings(const PortableSettings& other) const {
    const auto fields = [](const PortableSettings& s) {
        return std::tie(s.enabledBrowsers, s.hiddenProfiles, s.defaultNewWindow, s.promptModifier, s.unwrapsLinks,
                        s.opensUnwrappedLinks, s.stripsTracking, s.siteRules, s.privateSites, s.appRules,
                        s.siteChoices, s.domainChoices, s.appChoices, s.lastProfile);
    };
    return fields(*this) == fields(other);
}

PortableSettings importedSettings(const PortableSettings& current, const PortableSettings& incoming, ImportMode mode) {
    if (mode == ImportMode::Replace) {
        PortableSettings next = incoming;
        next.profileNames.insert(current.profileNames);
        next.browsersInUse = current.browsersInUse;
        if (!next.enabledBrowsers)
            next.enabledBrowsers = current.enabledBrowsers;
        return next;
    }
    PortableSettings next = current;
    // Options are single values: the file's hold. The lists of browsers and hidden profiles
    // join, never taking the user's away: a browser both name keeps the user's place, the file's
    // others follow in its order; a profile hidden on either side stays hidden. Where the user
    // never chose browsers, the join starts from those the machine's default enables, and a file
    // that adds none to them leaves the default in place.
    if (incoming.enabledBrowsers) {
        QStringList browsers = current.enabledBrowsers.value_or(current.browsersInUse);
        for (const QString& browser : *incoming.enabledBrowsers)
            if (!browsers.contains(browser))
                browsers.append(browser);
        if (current.enabledBrowsers || browsers != current.browsersInUse)
            next.enabledBrowsers = browsers;
    }
    next.hiddenProfiles.unite(incoming.hiddenProfiles);
    next.defaultNewWindow = incoming.defaultNewWindow;
    next.promptModifier = incoming.promptModifier;
    next.unwrapsLinks = incoming.unwrapsLinks;
    next.opensUnwrappedLinks = incoming.opensUnwrappedLinks;
    next.stripsTracking = incoming.stripsTracking;
    for (auto it = incoming.siteRules.cbegin(); it != incoming.siteRules.cend(); ++it) {
        next.siteRules.insert(it.key(), it.value());
        // The file's rule comes whole, with its private mark or without.
        if (incoming.privateSites.contains(it.key()))
            next.privateSites.insert(it.key());
        else
            next.privateSites.remove(it.key());
    }
    next.appRules.unite(incoming.appRules);
    next.siteChoices.insert(incoming.siteChoices);
    next.domainChoices.insert(incoming.domainChoices);
    next.appChoices.insert(incoming.appChoices);
    if (incoming.lastProfile)
        next.lastProfile = incoming.lastProfile;
    // Names this machine doesn't know come from the file, to tell what an import brings.
    for (auto it = incoming.profileNames.cbegin(); it != incoming.profileNames.cend(); ++it)
        if (!next.profileNames.contains(it.key()))
            next.profileNames.insert(it.key(), it.value());
    return next;
}

namespace {

// Rules listed one per line before the rest is counted.
constexpr qsizetype listedRules = 20;

class ChangeWriter {
public:
    ChangeWriter(const Store& store, const PortableSettings& current, const PortableSettings& next)
        : store_(store), current_(current), next_(next) {}

    QStringList lines;
    QSet<QString> missingProfiles;

    QString profile(const QString& id) {
        if (const auto known = store_.profile(id))
            return u"%1 [%2]"_s.arg(known->name, id);
        missingProfiles.insert(id);
        const QString name = next_.profileNames.value(id, current_.profileNames.value(id));
        return name.isEmpty() ? u"[%1]"_s.arg(id) : u"%1 [%2]"_s.arg(name, id);
    }

    void siteRules() {
        const auto rule = [&](const PortableSettings& s, const QString& site) {
            return profile(s.siteRules.value(site)) + (s.privateSites.contains(site) ? u", private"_s : QString());
        };
        QStringList added, changed, removed;
        for (auto it = next_.siteRules.cbegin(); it != next_.siteRules.cend(); ++it) {
            if (!current_.siteRules.contains(it.key()))
                added.append(u"  + %1 → %2"_s.arg(it.key(), rule(next_, it.key())));
            else if (current_.siteRules.value(it.key()) != it.value() ||
                     current_.privateSites.contains(it.key()) != next_.privateSites.contains(it.key()))
                changed.append(u"  ~ %1 → %2 (was %3)"_s.arg(it.key(), rule(next_, it.key()), rule(current_, it.key())));
        }
        for (auto it = current_.siteRules.cbegin(); it != current_.siteRules.cend(); ++it)
            if (!next_.siteRules.contains(it.key()))
                removed.append(u"  - %1 → %2"_s.arg(it.key(), rule(current_, it.key())));
        section(u"Site rules"_s, added, changed, removed);
    }

    void appRules() {
        const auto line = [&](char mark, const AppPin& pin) {
            return u"  %1 %2 → %3, while its window title names the profile"_s.arg(QChar::fromLatin1(mark), pin.appID,
                                                                                   profile(pin.profileID));
        };
        QStringList added, removed;
        for (const AppPin& pin : sortedAppPins(next_.appRules - current_.appRules))
            added.append(line('+', pin));
        for (const AppPin& pin : sortedAppPins(current_.appRules - next_.appRules))
            removed.append(line('-', pin));
        section(u"App rules"_s, added, {}, removed);
    }

    void choices() {
        qsizetype added = 0, changed = 0, removed = 0;
        for (const auto map : {&PortableSettings::siteChoices, &PortableSettings::domainChoices,
                               &PortableSettings::appChoices}) {
            const Store::TextMap& before = current_.*map;
            const Store::TextMap& after = next_.*map;
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                const auto old = before.constFind(it.key());
                if (old == before.cend())
                    ++added;
                else if (*old != it.value())
                    ++changed;
                // Each profile a remembered choice names counts as known or missing.
                profile(it.value());
            }
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                removed += after.contains(it.key()) ? 0 : 1;
        }
        if (added + changed + removed > 0)
            lines.append(u"Remembered choices: %1"_s.arg(counts(added, changed, removed)));
    }

    void options() {
        QStringList changes;
        const auto onOff = [](bool on) { return on ? u"on"_s : u"off"_s; };
        // Whether an option changes is judged by its values, not by their text: two lists of
        // hidden profiles of one size, or a modifier named like the default, are changes too.
        const auto option = [&](const QString& name, bool changed, const QString& before, const QString& after) {
            if (changed)
                changes.append(u"  ~ %1: %2 (was %3)"_s.arg(name, after, before));
        };
        const auto browsers = [](const std::optional<QStringList>& list) {
            return list ? list->join(u", "_s) : u"the machine’s default"_s;
        };
        option(u"Browsers"_s, current_.enabledBrowsers != next_.enabledBrowsers, browsers(current_.enabledBrowsers),
               browsers(next_.enabledBrowsers));
        option(u"Hidden profiles"_s, current_.hiddenProfiles != next_.hiddenProfiles,
               QString::number(current_.hiddenProfiles.size()), QString::number(next_.hiddenProfiles.size()));
        option(u"Open links in a new window"_s, current_.defaultNewWindow != next_.defaultNewWindow,
               onOff(current_.defaultNewWindow), onOff(next_.defaultNewWindow));
        option(u"Key that brings the prompt past a rule"_s, current_.promptModifier != next_.promptModifier,
               current_.promptModifier.value_or(u"the desktop’s"_s), next_.promptModifier.value_or(u"the desktop’s"_s));
        option(u"Unwrap links"_s, current_.unwrapsLinks != next_.unwrapsLinks, onOff(current_.unwrapsLinks),
               onOff(next_.unwrapsLinks));
        option(u"Open the link inside a wrapped link"_s,
               current_.opensUnwrappedLinks != next_.opensUnwrappedLinks,
               onOff(current_.opensUnwrappedLinks), onOff(next_.opensUnwrappedLinks));
        option(u"Remove tracking parameters"_s, current_.stripsTracking != next_.stripsTracking,
               onOff(current_.stripsTracking), onOff(next_.stripsTracking));
        // A replacing file without one forgets it.
        if (current_.lastProfile != next_.lastProfile)
            changes.append(next_.lastProfile ? u"  ~ Last profile chosen: %1"_s.arg(profile(*next_.lastProfile))
                                             : u"  ~ Last profile chosen: none"_s);
        if (!changes.isEmpty()) {
            lines.append(u"Options:"_s);
            lines.append(changes);
        }
    }

private:
    static QString counts(qsizetype added, qsizetype changed, qsizetype removed) {
        QStringList parts;
        if (added)
            parts.append(u"%1 to add"_s.arg(added));
        if (changed)
            parts.append(u"%1 to change"_s.arg(changed));
        if (removed)
            parts.append(u"%1 to remove"_s.arg(removed));
        return parts.join(u", "_s);
    }

    void section(const QString& title, const QStringList& added, const QStringList& changed,
                 const QStringList& removed) {
        if (added.isEmpty() && changed.isEmpty() && removed.isEmpty())
            return;
        lines.append(u"%1: %2"_s.arg(title, counts(added.size(), changed.size(), removed.size())));
        const QStringList all = added + changed + removed;
        lines.append(all.mid(0, listedRules));
        if (all.size() > listedRules)
            lines.append(u"  … and %1 more"_s.arg(all.size() - listedRules));
    }

    const Store& store_;
    const PortableSettings& current_;
    const PortableSettings& next_;
};

} // namespace

QStringList describeChanges(const PortableSettings& current, const PortableSettings& next, const Store& store) {
    ChangeWriter writer(store, current, next);
    writer.siteRules();
    writer.appRules();
    writer.choices();
    writer.options();
    if (writer.lines.isEmpty())
        return {};
    // Only the profiles the settings will name.
    QSet<QString> named(next.siteRules.cbegin(), next.siteRules.cend());
    for (const AppPin& pin : next.appRules)
        named.insert(pin.profileID);
    for (const Store::TextMap* map : {&next.siteChoices, &next.domainChoices, &next.appChoices})
        named.unite(QSet<QString>(map->cbegin(), map->cend()));
    QStringList missing;
    for (const QString& id : std::as_const(writer.missingProfiles))
        if (named.contains(id))
            missing.append(id);
    if (!missing.isEmpty()) {
        std::sort(missing.begin(), missing.end());
        writer.lines.append(u"Profiles this machine doesn’t have (kept; their rules wait for them, and Settings "
                            u"shows them as “Removed profile”): %1"_s
                                .arg(missing.join(u", "_s)));
    }
    return writer.lines;
}

namespace {

std::expected<PortableSettings, QString> imported(const PortableSettings& current, const PortableSettings& incoming,
                                                  ImportMode mode) {
    PortableSettings next = importedSettings(current, incoming, mode);
    if (const auto beyond = next.beyondBound())
        return std::unexpected(*beyond);
    return next;
}

} // namespace

std::expected<QStringList, QString> importPreview(const Store& store, const PortableSettings& incoming, ImportMode mode) {
    const PortableSettings current = PortableSettings::of(store);
    const auto next = imported(current, incoming, mode);
    if (!next)
        return std::unexpected(next.error());
    return describeChanges(current, *next, store);
}

std::expected<void, QString> importInto(Store& store, const PortableSettings& incoming, ImportMode mode) {
    const auto next = imported(PortableSettings::of(store), incoming, mode);
    if (!next)
        return std::unexpected(next.error());
    next->applyTo(store);
    return {};
}

qsizetype PortableSettings::entries() const {
    return siteRules.size() + appRules.size() + siteChoices.size() + domainChoices.size() + appChoices.size();
}

std::optional<QString> PortableSettings::beyondBound() const {
    if (entries() <= maxEntries)
        return std::nullopt;
    return u"With it, Corvane would keep %1 rules and remembered choices, and it keeps at most %2."_s.arg(
        thousands(entries()), thousands(maxEntries));
}

} // namespace corvane
