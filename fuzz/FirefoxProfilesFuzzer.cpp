// Firefox's profiles.ini and installs.ini (the input's fields before its first NUL and between
// its first and second), and the rows of a profile group's database (the rest: a row a line, its
// path and name split by a tab, a lone "\x01" standing for NULL): every profile read has a
// folder that stays inside the data folder when relative, a name, and appears once; a group's
// rows add only such profiles, none with a control character in its folder.
#include "FuzzSupport.h"

#include "formats/FirefoxProfileGroups.h"
#include "formats/FirefoxProfiles.h"

#include <QSet>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;

namespace {

void checkEntries(const QList<corvane::FirefoxProfiles::Entry>& entries) {
    QSet<QString> paths;
    for (const auto& entry : entries) {
        check(!entry.path.isEmpty());
        check(!entry.name.isEmpty());
        check(!paths.contains(entry.path));
        paths.insert(entry.path);
        if (entry.isRelative)
            check(!entry.path.startsWith(u'/') && !entry.path.split(u'/').contains(u".."_s));
    }
}

std::optional<QByteArray> field(QByteArrayView text) {
    if (text == "\x01")
        return std::nullopt;
    return text.toByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input = corvane::fuzz::bytesOf(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArrayView profilesIni = split < 0 ? input : input.first(split);
    const QByteArrayView rest = split < 0 ? QByteArrayView() : input.sliced(split + 1);
    const qsizetype second = rest.indexOf('\0');
    const QByteArrayView installsIni = second < 0 ? rest : rest.first(second);
    const QByteArrayView group = second < 0 ? QByteArrayView() : rest.sliced(second + 1);

    const auto entries = corvane::FirefoxProfiles::entries(profilesIni, installsIni);
    checkEntries(entries);
    const auto profiles = corvane::FirefoxProfiles::profiles(profilesIni, installsIni,
                                                             corvane::BrowserProfile::firefoxBrowserID);
    check(profiles.size() == entries.size());
    for (qsizetype i = 0; i < profiles.size(); ++i)
        check(profiles[i].profileID == entries[i].path && profiles[i].name == entries[i].name);

    QList<corvane::FirefoxProfileGroups::Row> rows;
    for (const QByteArray& line : group.toByteArray().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        rows.append({field(tab < 0 ? QByteArrayView(line) : QByteArrayView(line).first(tab)),
                     field(tab < 0 ? QByteArrayView() : QByteArrayView(line).sliced(tab + 1))});
    }
    const QString dataFolder = u"/home/user/.mozilla/firefox/"_s;
    for (const QString& storeID : corvane::FirefoxProfileGroups::storeIDs(entries)) {
        const auto merged = corvane::FirefoxProfileGroups::merged(entries, storeID, rows, dataFolder);
        check(merged.size() >= entries.size());
        checkEntries(merged);
        for (qsizetype i = entries.size(); i < merged.size(); ++i) {
            check(!merged[i].nameIsExact);
            for (const QChar c : merged[i].path)
                check(c.unicode() >= 0x20);
        }
    }
    return 0;
}
