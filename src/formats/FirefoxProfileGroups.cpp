#include "formats/FirefoxProfileGroups.h"

#include <QDir>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane::FirefoxProfileGroups {

namespace {

bool isSafeStoreID(const QString& id) {
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> strictUtf8(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The folder a path names, cleaned, so that two spellings of one folder compare equal.
QString folderOf(const QString& path, bool relative, const QString& dataFolder) {
    return QDir::cleanPath(relative ? dataFolder + u'/' + path : path);
}

} // namespace

QStringList storeIDs(const QList<FirefoxProfiles::Entry>& entries) {
    QStringList ids;
    for (const FirefoxProfiles::Entry& entry : entries) {
        if (isSafeStoreID(entry.storeID) && !ids.contains(entry.storeID))
            ids.append(entry.storeID);
    }
    return ids;
}

QString databasePath(const QString& storeID) {
    return u"Profile Groups/"_s + storeID + u".sqlite"_s;
}

QString table() {
    return u"Profiles"_s;
}

QStringList columns() {
    return {u"path"_s, u"name"_s};
}

QList<FirefoxProfiles::Entry> merged(QList<FirefoxProfiles::Entry> entries, const QString& storeID,
                                     const QList<Row>& rows, const QString& dataFolder) {
    QList<QString> folders;
    for (const FirefoxProfiles::Entry& entry : entries)
        folders.append(folderOf(entry.path, entry.isRelative, dataFolder));
    // The entries a row has named: profiles.ini's first profile once, never one of the group's own.
    QSet<qsizetype> named;

    for (const Row& row : rows) {
        if (row.size() < 2)
            continue;
        const std::optional<QString> path = strictUtf8(row[0]);
        if (!path || path->isEmpty())
            continue;
        // A NUL would end the folder's argument early, naming another folder.
        if (std::any_of(path->cbegin(), path->cend(), [](QChar c) { return c.unicode() < 0x20; }))
            continue;
        const bool relative = !path->startsWith(u'/');
        if (relative) {
            const QStringList parts = path->split(u'/', Qt::SkipEmptyParts);
            if (parts.contains(u".."_s) ||
                std::all_of(parts.cbegin(), parts.cend(),
                            [](const QString& p) { return p == u"."_s; }))
                continue;
        }
        QString name = row[1] ? QString::fromUtf8(*row[1]) : QString();
        if (name.isEmpty())
            name = path->section(u'/', -1, -1, QString::SectionSkipEmpty);
        if (name.isEmpty())
            name = *path;

        const QString folder = folderOf(*path, relative, dataFolder);
        const qsizetype known = folders.indexOf(folder);
        if (known >= 0) {
            // The group's first profile: one entry, with the name Firefox's menu shows.
            FirefoxProfiles::Entry& entry = entries[known];
            if (entry.storeID == storeID && !named.contains(known)) {
                entry.name = name;
                entry.nameIsExact = false;
                named.insert(known);
            }
            continue;
        }
        named.insert(entries.size());
        entries.append({name, *path, relative, false, storeID});
        folders.append(folder);
    }
    return entries;
}

} // namespace corvane::FirefoxProfileGroups
