// Firefox's profiles.ini and installs.ini (the input's fields before and after its first NUL):
// every profile read has a folder that stays inside the data folder when relative, a name, and
// appears once.
#include "FuzzSupport.h"

#include "formats/FirefoxProfiles.h"

#include <QSet>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input = corvane::fuzz::bytesOf(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArrayView profilesIni = split < 0 ? input : input.first(split);
    const QByteArrayView installsIni = split < 0 ? QByteArrayView() : input.sliced(split + 1);

    const auto entries = corvane::FirefoxProfiles::entries(profilesIni, installsIni);
    QSet<QString> paths;
    for (const auto& entry : entries) {
        check(!entry.path.isEmpty());
        check(!entry.name.isEmpty());
        check(!paths.contains(entry.path));
        paths.insert(entry.path);
        if (entry.isRelative)
            check(!entry.path.startsWith(u'/') && !entry.path.split(u'/').contains(u".."_s));
    }
    const auto profiles = corvane::FirefoxProfiles::profiles(profilesIni, installsIni,
                                                             corvane::BrowserProfile::firefoxBrowserID);
    check(profiles.size() == entries.size());
    for (qsizetype i = 0; i < profiles.size(); ++i)
        check(profiles[i].profileID == entries[i].path && profiles[i].name == entries[i].name);
    return 0;
}
