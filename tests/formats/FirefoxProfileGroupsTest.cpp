#include "formats/FirefoxProfileGroups.h"

#include "ExpectedEntry.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

using FirefoxProfileGroups::Row;
using FirefoxProfiles::Entry;

using Expected = ExpectedEntry;

// As Firefox writes it: the group's first profile is the only one profiles.ini knows of it.
const QByteArray profilesIni = R"([Profile0]
Name=Main
IsRelative=1
Path=qffrsgu7.Main
StoreID=5343c550

[Profile1]
Name=Classic
IsRelative=1
Path=c.classic
)";

const QString dataFolder = u"/home/u/.mozilla/firefox/"_s;

Row row(std::optional<QByteArray> path, std::optional<QByteArray> name) {
    return {path, name};
}

std::vector<Expected> merged(const QList<Row>& rows) {
    return expectedOf(FirefoxProfileGroups::merged(FirefoxProfiles::entries(profilesIni),
                                                   u"5343c550"_s, rows, dataFolder));
}

const Expected main{u"Main"_s, u"qffrsgu7.Main"_s};
const Expected original{u"Original profile"_s, u"qffrsgu7.Main"_s, true, false};
const Expected classic{u"Classic"_s, u"c.classic"_s};

TEST(FirefoxProfileGroups, TheGroupsProfilesJoinTheClassicOnesOnceEach) {
    const struct {
        const char* why;
        QList<Row> rows;
        std::vector<Expected> expected;
    } cases[] = {
        {"as Firefox writes them",
         {row("qffrsgu7.Main", "Original profile"), row("kWsCHZXw.Profile 1", "Travel")},
         {original, classic, {u"Travel"_s, u"kWsCHZXw.Profile 1"_s, true, false}}},
        {"the first profile by its absolute folder, or spelt otherwise",
         {row("/home/u/.mozilla/firefox/qffrsgu7.Main", "Original profile"),
          row("./qffrsgu7.Main/", "Again")},
         {original, classic}},
        {"a folder outside the data folder",
         {row("/srv/ff/x.Away", "Away")},
         {main, classic, {u"Away"_s, u"/srv/ff/x.Away"_s, false, false}}},
        {"a classic profile of no group keeps its name",
         {row("c.classic", "Renamed")},
         {main, classic}},
        {"no name: the folder's",
         {row("sub/n.Nameless", std::nullopt), row("e.Empty", "")},
         {main,
          classic,
          {u"n.Nameless"_s, u"sub/n.Nameless"_s, true, false},
          {u"e.Empty"_s, u"e.Empty"_s, true, false}}},
        {"a path like a switch stays inside the data folder",
         {row("-P", "Dash")},
         {main, classic, {u"Dash"_s, u"-P"_s, true, false}}},
        {"rows that name no folder to open",
         {row(std::nullopt, "Null"), row("", "Empty"), row("../escape", "Up"),
          row("a/../../b", "Climb"), row(".", "Here"), row("./", "Here too"),
          row(QByteArray("x\0y", 3), "Nul"), row("line\nbreak", "Newline"),
          row("\xFF\xFE", "Not UTF-8"), Row{QByteArray("short")},
          row("kWsCHZXw.Profile 1", "Travel"), row("kWsCHZXw.Profile 1/", "Twice")},
         {main, classic, {u"Travel"_s, u"kWsCHZXw.Profile 1"_s, true, false}}},
        {"an empty table", {}, {main, classic}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged(c.rows), c.expected) << c.why;
}

TEST(FirefoxProfileGroups, OnlyStoreIDsThatStayAFileNameNameAGroup) {
    QList<Entry> entries;
    for (const QString& id : {u"5343c550"_s, u""_s, u"../../x"_s, u"a/b"_s, u"5343c550"_s,
                              u"B-2_c"_s, u"-"_s, u"caf\u00E9"_s})
        entries.append({u"N"_s, u"p"_s, true, true, id});
    EXPECT_EQ(FirefoxProfileGroups::storeIDs(entries),
              (QStringList{u"5343c550"_s, u"B-2_c"_s, u"-"_s}));
    EXPECT_EQ(FirefoxProfileGroups::databasePath(u"5343c550"_s),
              u"Profile Groups/5343c550.sqlite"_s);
    EXPECT_EQ(FirefoxProfiles::entries(profilesIni).first().storeID, u"5343c550"_s);
}

} // namespace
} // namespace corvane
