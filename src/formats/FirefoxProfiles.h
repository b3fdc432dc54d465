#pragma once

#include "kit/BrowserProfile.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace corvane {

// Firefox's profile list: "profiles.ini" in its data folder, and "installs.ini" beside it,
// which names each installation's default profile. Both are INI files in UTF-8:
//
//   [Profile0]                [Install4F96D1932A9F858E]     (in either file; in installs.ini
//   Name=Work                 Default=abcd.default-release   the section is the bare hash)
//   IsRelative=1
//   Path=abcd.default-release
//
// A profile is a [Profile<n>] section with a Path; its id is the Path as written (relative to
// the data folder when IsRelative is 1, and never leaving it; absolute otherwise, or the
// profile is skipped) and its name is Name (the folder's name when there is
// none, the Path itself when that names no folder). Lines that are not sections or key=value
// pairs are skipped, as Firefox skips them. A profile's StoreID names the profile group it
// leads (see FirefoxProfileGroups), whose other profiles profiles.ini doesn't list.
namespace FirefoxProfiles {

struct Entry {
    QString name;
    QString path;        // as written
    bool isRelative = true;
    // Firefox knows the profile by this text ("-P"): the name was valid UTF-8 and is the one
    // profiles.ini gives it.
    bool nameIsExact = true;
    QString storeID; // the profile group it belongs to; empty for none
};

// Every profile in file order, the installation's default profile first: the one
// installs.ini (or an Install section) names when all installations agree on it, else the
// one marked Default=1.
QList<Entry> entries(QByteArrayView profilesIni, QByteArrayView installsIni = {});

// The entries as profiles of `browserID` (id = path, name = name).
QList<BrowserProfile> profiles(const QList<Entry>& entries, const QString& browserID);
// The same, read from the files.
QList<BrowserProfile> profiles(QByteArrayView profilesIni, QByteArrayView installsIni,
                               const QString& browserID);

// The account a profile is signed in to, from its signedInUser.json (Firefox writes it when
// the user signs in to sync): `accountData.email`; nothing for anything else.
std::optional<QString> signedInAccount(QByteArrayView signedInUserJson);

} // namespace FirefoxProfiles
} // namespace corvane
