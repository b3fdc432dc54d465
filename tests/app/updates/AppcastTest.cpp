#include "app/updates/Appcast.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

const QByteArray signatureBytes(Appcast::signatureSize, 's');
const QByteArray signature = signatureBytes.toBase64();

QByteArray feed(const QByteArray& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:corvane="https://updates.example.org/xmlns/appcast">
<channel><title>Corvane</title>
)" + items +
           "\n</channel></rss>\n";
}

QByteArray enclosure(const QByteArray& url = "https://dl.example.org/c.tar.zst",
                     const QByteArray& length = "1000") {
    return R"(<enclosure url=")" + url + R"(" length=")" + length +
           R"(" type="application/octet-stream" corvane:signature=")" + signature + R"("/>)";
}

QByteArray item(const QByteArray& version, const QByteArray& rest = enclosure()) {
    return "<item><corvane:version>" + version + "</corvane:version>" + rest + "</item>\n";
}

QStringList versions(const Appcast& appcast) {
    QStringList list;
    for (const AppcastRelease& release : appcast.releases())
        list.append(release.version);
    return list;
}

TEST(AppcastTest, ReadsEveryFieldOfARelease) {
    const auto appcast = Appcast::parse(feed(R"(<item>
  <title>Corvane 2.10.1</title>
  <corvane:version> 2.10.1 </corvane:version>
  <corvane:displayVersion>2.10.1 (Beta)</corvane:displayVersion>
  <corvane:minimumSystemVersion>6.1</corvane:minimumSystemVersion>
  <description><![CDATA[<p>Faster & <b>safer</b></p>]]></description>
  <corvane:releaseNotesLink>https://example.org/notes/2.10.1</corvane:releaseNotesLink>
  <enclosure url="https://dl.example.org/corvane-2.10.1.tar.zst" length="536870912"
             type="application/zstd" corvane:signature=")" +
                                             signature + R"("/>
</item>)"));
    ASSERT_TRUE(appcast) << appcast.error().detail.toStdString();
    ASSERT_EQ(appcast->releases().size(), 1);
    const AppcastRelease& r = appcast->releases().front();
    EXPECT_EQ(r.version, u"2.10.1"_s);
    EXPECT_EQ(r.displayVersion, u"2.10.1 (Beta)"_s);
    EXPECT_EQ(r.minimumSystemVersion, u"6.1"_s);
    EXPECT_EQ(r.releaseNotesHTML, u"<p>Faster & <b>safer</b></p>"_s);
    EXPECT_EQ(r.releaseNotesURL, QUrl(u"https://example.org/notes/2.10.1"_s));
    EXPECT_EQ(r.enclosureURL, QUrl(u"https://dl.example.org/corvane-2.10.1.tar.zst"_s));
    EXPECT_EQ(r.enclosureLength, Appcast::maxEnclosureLength);
    EXPECT_EQ(r.enclosureType, u"application/zstd"_s);
    EXPECT_EQ(r.signature, signatureBytes);
}

TEST(AppcastTest, OptionalFieldsHaveTheirDefaults) {
    // No display version: the version is shown. A plain-http notes link is dropped, the
    // release is kept. Escaped HTML notes come back as HTML.
    const auto appcast = Appcast::parse(feed(item(
        "3.0", "<description>&lt;p&gt;Notes&lt;/p&gt;</description>"
               "<corvane:releaseNotesLink>http://example.org/notes</corvane:releaseNotesLink>" +
                   enclosure())));
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->releases().size(), 1);
    const AppcastRelease& r = appcast->releases().front();
    EXPECT_EQ(r.displayVersion, u"3.0"_s);
    EXPECT_TRUE(r.minimumSystemVersion.isEmpty());
    EXPECT_EQ(r.releaseNotesHTML, u"<p>Notes</p>"_s);
    EXPECT_TRUE(r.releaseNotesURL.isEmpty());
}

TEST(AppcastTest, NewestAfterComparesVersionsAsNumbers) {
    const auto appcast =
        Appcast::parse(feed(item("2.9.0") + item("2.10.1") + item("1.0") + item("2.10")));
    ASSERT_TRUE(appcast);
    EXPECT_EQ(versions(*appcast), (QStringList{u"2.9.0"_s, u"2.10.1"_s, u"1.0"_s, u"2.10"_s}));

    const struct {
        const char16_t* current;
        std::optional<QString> expected;
    } cases[] = {
        {u"1.0", u"2.10.1"_s},     {u"2.9", u"2.10.1"_s},       {u"2.10.0", u"2.10.1"_s},
        {u"2.10.1", std::nullopt}, {u"2.10.1.0", std::nullopt}, {u"3", std::nullopt},
        {u"2.x", std::nullopt}, // not a version: nothing is offered
    };
    for (const auto& c : cases) {
        const auto newest = appcast->newestAfter(c.current);
        EXPECT_EQ(newest ? std::optional(newest->version) : std::nullopt, c.expected)
            << QStringView(c.current).toString().toStdString();
    }
}

TEST(AppcastTest, NewestAfterTakesTheFirstOfEqualVersions) {
    const auto appcast = Appcast::parse(feed(
        item("2.1", "<corvane:displayVersion>first</corvane:displayVersion>" + enclosure()) +
        item("2.1.0", "<corvane:displayVersion>second</corvane:displayVersion>" + enclosure())));
    ASSERT_TRUE(appcast);
    const auto newest = appcast->newestAfter(u"2.0");
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->displayVersion, u"first"_s);
}

TEST(AppcastTest, NewestAfterSkipsReleasesThisSystemCannotRun) {
    const auto needs = [](const char* minimum) {
        return "<corvane:minimumSystemVersion>" + QByteArray(minimum) +
               "</corvane:minimumSystemVersion>" + enclosure();
    };
    const auto appcast = Appcast::parse(
        feed(item("2.0") + item("2.1", needs("2.36")) + item("2.2", needs("2.40"))));
    ASSERT_TRUE(appcast);
    const struct {
        const char16_t* system;
        std::optional<QString> expected;
    } cases[] = {
        {u"2.41", u"2.2"_s}, {u"2.40", u"2.2"_s}, {u"2.36", u"2.1"_s},
        {u"2.31", u"2.0"_s}, {u"", u"2.0"_s}, // unknown system: only what needs nothing
    };
    for (const auto& c : cases) {
        const auto newest = appcast->newestAfter(u"1.0", c.system);
        EXPECT_EQ(newest ? std::optional(newest->version) : std::nullopt, c.expected)
            << QStringView(c.system).toString().toStdString();
    }
}

TEST(AppcastTest, ComparesDottedVersions) {
    using std::strong_ordering;
    const struct {
        const char16_t* a;
        const char16_t* b;
        std::optional<strong_ordering> expected;
    } cases[] = {
        {u"2.10", u"2.9", strong_ordering::greater},
        {u"2.9", u"2.10", strong_ordering::less},
        {u"2.1", u"2.1.0", strong_ordering::equal},
        {u"2.1.1", u"2.1", strong_ordering::greater},
        {u"02.01", u"2.1", strong_ordering::equal},
        {u"10", u"9", strong_ordering::greater},
        {u"0", u"0.0.0", strong_ordering::equal},
        // Past any integer type.
        {u"1.99999999999999999999999", u"1.99999999999999999999998", strong_ordering::greater},
        {u"2.x", u"2.1", std::nullopt},
        {u"", u"1", std::nullopt},
        {u"1..2", u"1", std::nullopt},
        {u"1.", u"1", std::nullopt},
        {u".1", u"1", std::nullopt},
        {u"-1", u"1", std::nullopt},
        {u"+1", u"1", std::nullopt},
        {u" 1", u"1", std::nullopt},
        {u"\u0663", u"1", std::nullopt}, // another script's digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected)
            << QStringView(c.a).toString().toStdString() << " vs "
            << QStringView(c.b).toString().toStdString();
    }
}

TEST(AppcastTest, ItemsThatCannotBeInstalledAreLeftOut) {
    const QByteArray withoutSignature =
        R"(<enclosure url="https://dl.example.org/c" length="10" type="x"/>)";
    const struct {
        const char* why;
        QByteArray item;
    } cases[] = {
        {"no version", "<item>" + enclosure() + "</item>"},
        {"empty version", item("")},
        {"version not dotted numbers", item("2.1-beta")},
        {"no enclosure", item("9.0", "")},
        {"two enclosures", item("9.0", enclosure() + enclosure())},
        {"http enclosure", item("9.0", enclosure("http://dl.example.org/c.tar.zst"))},
        {"ftp enclosure", item("9.0", enclosure("ftp://dl.example.org/c.tar.zst"))},
        {"relative enclosure", item("9.0", enclosure("/c.tar.zst"))},
        {"https without host", item("9.0", enclosure("https:///c.tar.zst"))},
        {"no url", item("9.0", enclosure(""))},
        {"zero length", item("9.0", enclosure("https://dl.example.org/c", "0"))},
        {"negative length", item("9.0", enclosure("https://dl.example.org/c", "-5"))},
        {"length past the cap", item("9.0", enclosure("https://dl.example.org/c", "536870913"))},
        {"length overflowing",
         item("9.0", enclosure("https://dl.example.org/c", "99999999999999999999999"))},
        {"length not a number", item("9.0", enclosure("https://dl.example.org/c", "10k"))},
        {"no length", item("9.0", enclosure("https://dl.example.org/c", ""))},
        {"no signature", item("9.0", withoutSignature)},
        {"signature outside the namespace",
         item("9.0", R"(<enclosure url="https://dl.example.org/c" length="10" signature=")" +
                         signature + R"("/>)")},
        {"signature not base64",
         item("9.0", R"(<enclosure url="https://dl.example.org/c" length="10" )"
                     R"(corvane:signature="!!!notbase64!!!"/>)")},
        {"signature too short",
         item("9.0",
              R"(<enclosure url="https://dl.example.org/c" length="10" corvane:signature=")" +
                  QByteArray(63, 's').toBase64() + R"("/>)")},
        {"fields in another namespace",
         R"(<item xmlns:corvane="https://elsewhere.example.org/"><corvane:version>9.0</corvane:version>)" +
             enclosure() + "</item>"},
    };
    for (const auto& c : cases) {
        // The bad item between two good ones: it must not spoil its neighbours either.
        const auto appcast = Appcast::parse(feed(item("1.0") + c.item + item("1.1")));
        ASSERT_TRUE(appcast) << c.why;
        EXPECT_EQ(versions(*appcast), (QStringList{u"1.0"_s, u"1.1"_s})) << c.why;
        EXPECT_EQ(appcast->newestAfter(u"1.0")->version, u"1.1"_s) << c.why;
    }
}

TEST(AppcastTest, OnlyItemsOfTheChannelCount) {
    const auto appcast = Appcast::parse(
        R"(<rss xmlns:corvane="https://updates.example.org/xmlns/appcast">)" + item("9.0") +
        "<channel>" + item("1.0") + "<image>" + item("8.0") + "</image></channel></rss>");
    ASSERT_TRUE(appcast);
    EXPECT_EQ(versions(*appcast), QStringList{u"1.0"_s});
}

TEST(AppcastTest, RefusesDocumentsThatAreNotFeeds) {
    using Kind = AppcastError::Kind;
    QByteArray nested = "<rss><channel>";
    for (int i = 0; i < Appcast::maxDepth; ++i)
        nested += "<x>";
    for (int i = 0; i < Appcast::maxDepth; ++i)
        nested += "</x>";
    nested += "</channel></rss>";

    const struct {
        const char* why;
        QByteArray document;
        Kind expected;
    } cases[] = {
        {"empty", "", Kind::malformed},
        {"not XML", "this is not a feed", Kind::malformed},
        {"unclosed", feed(item("1.0")).chopped(8), Kind::malformed},
        {"mismatched tags", "<rss><channel></rss></channel>", Kind::malformed},
        {"undeclared prefix", "<rss><channel><item><x:version/></item></channel></rss>",
         Kind::malformed},
        {"entity declarations",
         R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaa">]><rss>&a;</rss>)",
         Kind::malformed},
        {"too deep", nested, Kind::tooDeep},
        {"latin-1", R"(<?xml version="1.0" encoding="ISO-8859-1"?><rss/>)",
         Kind::unsupportedEncoding},
        {"another root", "<feed><channel/></feed>", Kind::notAnAppcast},
        {"rss in a namespace", R"(<rss xmlns="https://example.org/"/>)", Kind::notAnAppcast},
        {"past the size cap", feed(QByteArray(Appcast::maxFeedSize, ' ')), Kind::tooLarge},
    };
    for (const auto& c : cases) {
        const auto appcast = Appcast::parse(c.document);
        ASSERT_FALSE(appcast) << c.why;
        EXPECT_EQ(appcast.error().kind, c.expected) << c.why;
    }
}

TEST(AppcastTest, AcceptsAFeedRightAtTheLimits) {
    // Exactly the size cap, nesting exactly the depth cap, an explicit UTF-8 declaration.
    QByteArray nested;
    for (int i = 3; i < Appcast::maxDepth; ++i)
        nested += "<x>";
    for (int i = 3; i < Appcast::maxDepth; ++i)
        nested += "</x>";
    QByteArray document = feed(item("1.0") + "<deep>" + nested + "</deep>");
    document.insert(document.indexOf("</channel>"),
                    QByteArray(Appcast::maxFeedSize - document.size(), ' '));
    ASSERT_EQ(document.size(), Appcast::maxFeedSize);
    const auto appcast = Appcast::parse(document);
    ASSERT_TRUE(appcast) << appcast.error().detail.toStdString();
    EXPECT_EQ(versions(*appcast), QStringList{u"1.0"_s});
}

} // namespace
} // namespace corvane
