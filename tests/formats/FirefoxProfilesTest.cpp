#include "formats/FirefoxProfiles.h"

#include "ExpectedEntry.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

using FirefoxProfiles::Entry;

using Expected = ExpectedEntry;

std::vector<Expected> read(const QByteArray& profilesIni, const QByteArray& installsIni = {}) {
    return expectedOf(FirefoxProfiles::entries(profilesIni, installsIni));
}

const QByteArray twoProfiles = R"([General]
StartWithLastProfile=1
Version=2

[Profile1]
Name=Work
IsRelative=1
Path=w0rk.work

[Profile0]
Name=default-release
IsRelative=1
Path=abcd.default-release
Default=1
)";

TEST(FirefoxProfiles, ReadsProfilesAndPutsTheInstallationsDefaultFirst) {
    const struct {
        const char* why;
        QByteArray profilesIni;
        QByteArray installsIni;
        std::vector<Expected> expected;
    } cases[] = {
        {"the profile marked Default=1 without installs.ini", twoProfiles, {},
         {{u"default-release"_s, u"abcd.default-release"_s}, {u"Work"_s, u"w0rk.work"_s}}},
        {"installs.ini names the default", twoProfiles,
         "[4F96D1932A9F858E]\nDefault=w0rk.work\nLocked=1\n",
         {{u"Work"_s, u"w0rk.work"_s}, {u"default-release"_s, u"abcd.default-release"_s}}},
        {"an Install section in profiles.ini", twoProfiles + "\n[Install4F96D1932A9F858E]\nDefault=w0rk.work\n",
         {}, {{u"Work"_s, u"w0rk.work"_s}, {u"default-release"_s, u"abcd.default-release"_s}}},
        {"installations that disagree name no default", twoProfiles,
         "[AAAA]\nDefault=w0rk.work\n[BBBB]\nDefault=abcd.default-release\n",
         {{u"default-release"_s, u"abcd.default-release"_s}, {u"Work"_s, u"w0rk.work"_s}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.profilesIni, c.installsIni), c.expected) << c.why;
}

TEST(FirefoxProfiles, OddFilesGiveWhatCanBeOpenedAndNothingElse) {
    const struct {
        const char* why;
        QByteArray profilesIni;
        std::vector<Expected> expected;
    } cases[] = {
        {"no file", {}, {}},
        {"no profiles", "[General]\nStartWithLastProfile=1\n", {}},
        {"not an INI file at all", QByteArray("\x00\x01\x02PK\x03\x04", 8), {}},
        {"an absolute path",
         "[Profile0]\nName=Elsewhere\nIsRelative=0\nPath=/data/firefox/else\n",
         {{u"Elsewhere"_s, u"/data/firefox/else"_s, false}}},
        {"CRLF, a BOM, comments, spaces and keys before any section",
         "\xEF\xBB\xBFStray=1\r\n; comment\r\n[Profile0]\r\n Name = Home \r\nPath=h.home\r\n",
         {{u"Home"_s, u"h.home"_s}}},
        {"sections that are not profiles", "[ProfileX]\nName=X\nPath=x\n[Profile0]\nPath=p.zero\nName=Zero\n",
         {{u"Zero"_s, u"p.zero"_s}}},
        {"a profile without a path, and one without a name",
         "[Profile0]\nName=Nowhere\n[Profile1]\nPath=q.unnamed\n",
         {{u"q.unnamed"_s, u"q.unnamed"_s, true, false}}},
        {"no name, and a path without a folder name",
         "[Profile0]\nIsRelative=0\nPath=/\n[Profile1]\nIsRelative=0\nPath=//\n",
         {{u"/"_s, u"/"_s, false, false}, {u"//"_s, u"//"_s, false, false}}},
        {"an absolute path that isn't, as a switch would be read",
         "[Profile0]\nName=Evil\nIsRelative=0\nPath=-evil\n"
         "[Profile1]\nName=Loose\nIsRelative=0\nPath=rel/x\n"
         "[Profile2]\nName=Real\nIsRelative=0\nPath=/srv/ff/-real\n",
         {{u"Real"_s, u"/srv/ff/-real"_s, false}}},
        {"a relative path that climbs out of the folder",
         "[Profile0]\nName=Out\nPath=../../etc\n[Profile1]\nName=In\nPath=in.ok\n",
         {{u"In"_s, u"in.ok"_s}}},
        {"the same folder twice", "[Profile0]\nName=A\nPath=same\n[Profile1]\nName=B\nPath=same\n",
         {{u"A"_s, u"same"_s}}},
        {"duplicate names stay apart by path",
         "[Profile0]\nName=Twin\nPath=t.one\n[Profile1]\nName=Twin\nPath=t.two\n",
         {{u"Twin"_s, u"t.one"_s}, {u"Twin"_s, u"t.two"_s}}},
        {"a name that is not UTF-8", "[Profile0]\nName=Caf\xE9\nPath=c.cafe\n",
         {{u"Caf\uFFFD"_s, u"c.cafe"_s, true, false}}},
        {"UTF-8 names", "[Profile0]\nName=Café 🦊\nPath=c.cafe\n", {{u"Café 🦊"_s, u"c.cafe"_s}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.profilesIni), c.expected) << c.why;
}

TEST(FirefoxProfiles, ProfilesAreIdentifiedByTheirFolder) {
    const QList<BrowserProfile> list =
        FirefoxProfiles::profiles(twoProfiles, {}, BrowserProfile::firefoxBrowserID);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id(), BrowserProfile::firefoxBrowserID + u":abcd.default-release"_s);
    EXPECT_EQ(list[1].name, u"Work"_s);
    EXPECT_EQ(list[1].detail, std::nullopt);
}

} // namespace
} // namespace corvane

// The account a profile is signed in to, as Firefox records it once the user signs in to sync.
TEST(FirefoxProfiles, TheSignedInAccountComesFromItsRecord) {
    const struct {
        const char* json;
        std::optional<QString> account;
    } cases[] = {
        {R"({"version":1,"accountData":{"email":"jane@home.example","uid":"0a1b2c","verified":true,"sessionToken":"…"}})",
         u"jane@home.example"_s},
        {R"({"version":1,"accountData":{"uid":"0a1b2c"}})", std::nullopt},
        {R"({"version":1,"accountData":{"email":42}})", std::nullopt},
        {R"({"version":1,"accountData":{"email":"not an address"}})", std::nullopt},
        {R"({"email":"jane@home.example"})", std::nullopt},
        {"{broken", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::FirefoxProfiles::signedInAccount(QByteArrayView(c.json)), c.account) << c.json;
}
