#pragma once

#include "formats/FirefoxProfiles.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace corvane {

// Firefox's profile groups (Firefox 138 on): the profiles made in its profile menu are kept in
// an SQLite database in the data folder, "Profile Groups/<StoreID>.sqlite", in a table
//
//   Profiles(id INTEGER PRIMARY KEY, path TEXT UNIQUE, name TEXT, avatar, themeId, …)
//
// whose path is relative to the data folder ("kWsCHZXw.Profile 1"), or absolute for a folder
// elsewhere. Of a group only the profile it began with is in profiles.ini too, with the group's
// StoreID, and its row's name is the one Firefox's menu shows by now ("Original profile"), while
// profiles.ini keeps the old one.
namespace FirefoxProfileGroups {

// One row of the table: the values of `columns()`, in that order (none for NULL).
using Row = QList<std::optional<QByteArray>>;

// The groups the entries name, each once, in their order. A StoreID of anything but ASCII
// letters, digits, "-" and "_" names none: it becomes a file name.
QStringList storeIDs(const QList<FirefoxProfiles::Entry>& entries);
// The group's database, relative to the data folder.
QString databasePath(const QString& storeID);
QString table();
QStringList columns();

// `entries` with the group's profiles. A row of a profile that an entry lists already gives
// that entry the row's name, and keeps its path (the id stored rules refer to); as "-P" knows
// only profiles.ini's name, it is opened by its folder from now on. Every other row follows the
// entries as a profile of its own, its path as the row writes it for its id (relative to
// `dataFolder` unless absolute), opened by its folder. A row without a UTF-8 path, with a control
// character in it, a relative path leading out of the data folder or naming no folder in it,
// or a folder already listed, is skipped.
QList<FirefoxProfiles::Entry> merged(QList<FirefoxProfiles::Entry> entries, const QString& storeID,
                                     const QList<Row>& rows, const QString& dataFolder);

} // namespace FirefoxProfileGroups
} // namespace corvane
