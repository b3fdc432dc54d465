#include "formats/ChromiumLocalState.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane::ChromiumLocalState {

namespace {

// Chrome's own order; missing, or anything but a list of texts, counts as no order at all.
QStringList profilesOrder(const QJsonObject& profileSection) {
    const QJsonValue value = profileSection.value(u"profiles_order"_s);
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    QStringList order;
    order.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString())
            return {};
        order.append(item.toString());
    }
    return order;
}

// The Finder's order: digit runs compare as numbers, case is ignored. The locale is fixed
// (English uses the root collation) so the list does not reorder with the user's language;
// the C locale is avoided because Qt's collator ignores numeric mode there. Names that the
// collator calls equal ("Profile 2", "Profile 02") fall back to a plain comparison so the
// order never depends on the input's order.
void sortLikeFinder(QStringList& names) {
    if (names.size() < 2)
        return;
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sort keys once per name rather than collating each pair afresh.
    QList<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(names.size());
    for (QString& name : names)
        keyed.append({collator.sortKey(name), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

} // namespace

std::expected<QList<BrowserProfile>, QJsonParseError> profiles(const QByteArray& localState,
                                                               const QString& browserID) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(localState, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(error); // a lone value at the top ("42", "null") lands here too
    if (document.isArray())
        return QList<BrowserProfile>{};
    if (!document.isObject()) {
        // Should a reader ever take a lone value, it still is no Local State.
        error.error = QJsonParseError::IllegalValue;
        error.offset = 0;
        return std::unexpected(error);
    }
    const QJsonValue profileValue = document.object().value(u"profile"_s);
    if (!profileValue.isObject())
        return QList<BrowserProfile>{};
    const QJsonObject profileSection = profileValue.toObject();
    const QJsonValue infoCacheValue = profileSection.value(u"info_cache"_s);
    if (!infoCacheValue.isObject())
        return QList<BrowserProfile>{};
    const QJsonObject infoCache = infoCacheValue.toObject();

    QStringList directories;
    directories.reserve(infoCache.size());
    QSet<QString> listed;
    listed.reserve(infoCache.size());
    // A directory named twice in the order is still one profile.
    for (const QString& directory : profilesOrder(profileSection)) {
        if (infoCache.contains(directory) && !listed.contains(directory)) {
            directories.append(directory);
            listed.insert(directory);
        }
    }
    QStringList rest;
    for (auto it = infoCache.constBegin(); it != infoCache.constEnd(); ++it)
        if (!listed.contains(it.key()))
            rest.append(it.key());
    sortLikeFinder(rest);
    directories.append(rest);

    QList<BrowserProfile> result;
    result.reserve(directories.size());
    for (const QString& directory : std::as_const(directories)) {
        // An empty key names no profile folder to open.
        const QJsonValue entryValue = infoCache.value(directory);
        if (directory.isEmpty() || !entryValue.isObject())
            continue;
        const QJsonObject entry = entryValue.toObject();
        const QJsonValue name = entry.value(u"name"_s);
        if (!name.isString() || name.toString().isEmpty())
            continue;
        BrowserProfile profile{browserID, directory, name.toString(), std::nullopt};
        const QJsonValue userName = entry.value(u"user_name"_s);
        if (userName.isString() && !userName.toString().isEmpty())
            profile.detail = userName.toString();
        result.append(std::move(profile));
    }
    return result;
}

} // namespace corvane::ChromiumLocalState
