#include "QtPrinters.h"
#include "formats/PlistFile.h"
#include "kit/PlistValue.h"
#include "kit/UtcDateTime.h"

#include <QDateTime>
#include <QSize>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using namespace Qt::StringLiterals;

// Corvane writes its settings itself, straight from the values; the file must be what libplist
// writes (so that it reads back, and reads the same elsewhere), byte for byte, for every kind of
// value and every text XML treats specially.
TEST(PlistFile, WritesWhatLibplistWrites) {
    QVariantMap values{
        {u"a&b<c>\"d'e"_s, u"x & y < z > \" ' é ☃ 😀"_s},
        {u"controls"_s, u"a\tb\nc\x01"_s},
        {u"cut at NUL"_s, QString(u"ab\0cd"_s)},
        {u"empty text"_s, QString(u""_s)},
        {u"integers"_s, QVariantList{qint64(0), qint64(-5), qint64(9007199254740993),
                                     std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}},
        {u"booleans"_s, QVariantList{true, false}},
        {u"reals"_s, QVariantList{3.25, -0.1, 2.0, 1e300, 1.5e-7, -0.0, 0.0, 1.0 / 3, std::nan(""),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}},
        {u"data"_s, QVariantList{QByteArray(), QByteArray("ab"), QByteArray(200, '\xff')}},
        {u"dates"_s, QVariantList{utcDateTime(QDate(2020, 5, 6), QTime(7, 8, 9, 500)),
                                  utcDateTime(QDate(1990, 5, 6), QTime(7, 8, 9)),
                                  // Past what 32 bits of seconds hold, and no date at all.
                                  utcDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
                                  utcDateTime(QDate(-40000, 1, 1), QTime(0, 0)), QDateTime()}},
        {u"nesting"_s, QVariantList{QVariantMap{}, QVariantList{}, QVariantMap{{u"k"_s, QVariantList{u"v"_s}}}}},
        {u"not a plist value"_s, QVariant::fromValue(QSize(1, 2))},
    };
    // Base64 lines narrow with the depth, down to eight tabs' worth.
    QVariant deepData = QByteArray(300, 'z');
    for (int depth = 0; depth < 11; ++depth)
        deepData = QVariantList{deepData, QByteArray(100, 'y')};
    values.insert(u"deep data"_s, deepData);
    QVariantMap choices;
    for (int i = 0; i < 2000; ++i)
        choices.insert(u"site%1.example.com"_s.arg(i), u"com.google.Chrome:Profile %1"_s.arg(i % 20));
    for (const QVariantMap& map : {values, choices, QVariantMap{}}) {
        const QByteArray ours = plist::toXml(map);
        EXPECT_EQ(ours.toStdString(), plist::toXmlThroughLibplist(map).toStdString());
        const auto read = plist::parseDictionary(ours);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->value(u"a&b<c>\"d'e"_s), map.value(u"a&b<c>\"d'e"_s));
    }
}

// The settings file is read without libplist when it is as Corvane writes it; whatever that
// reader takes must read as libplist reads it, and what it leaves, libplist reads.
TEST(PlistFile, ReadsItsOwnXmlAsLibplistDoes) {
    const QByteArray prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    const auto inPlist = [&](const QByteArray& dict) { return prolog + "<plist version=\"1.0\">\n" + dict + "</plist>\n"; };
    QVariantMap written{
        {u"a&b<c>\"d'e"_s, u"x & y < z > \" ' é ☃ 😀"_s},
        {u"controls"_s, u"a\tb\nc\x01"_s},
        {u"empty text"_s, QString(u""_s)},
        {u"integers"_s, QVariantList{qint64(0), qint64(-5), qint64(999999999999999999), qint64(-999999999999999999)}},
        {u"booleans"_s, QVariantList{true, false}},
        {u"data"_s, QVariantList{QByteArray(), QByteArray("a"), QByteArray("ab"), QByteArray(200, '\xff')}},
        {u"dates"_s, QVariantList{utcDateTime(QDate(2020, 2, 29), QTime(7, 8, 9)),
                                  utcDateTime(QDate(1990, 5, 6), QTime(0, 0))}},
        {u"nesting"_s, QVariantList{QVariantMap{}, QVariantList{}, QVariantMap{{u"k"_s, QVariantList{u"v"_s}}}}},
    };
    for (int i = 0; i < 50; ++i)
        written.insert(u"site%1.example.com"_s.arg(i), u"com.google.Chrome:Profile %1"_s.arg(i % 3));
    // Dictionaries of texts only (read as plist::TextDictionary), and one whose texts come first.
    QVariantMap choices, textsFirst;
    for (int i = 0; i < 30; ++i)
        choices.insert(u"site%1.example.com"_s.arg(i), u"com.google.Chrome:Profile %1"_s.arg(i % 3));
    textsFirst = choices;
    textsFirst.insert(u"zz"_s, qint64(1));
    written.insert(u"choices"_s, choices);
    written.insert(u"texts first"_s, textsFirst);
    written.insert(u"nested"_s, QVariantList{choices, QVariantMap{{u"k"_s, u""_s}}});
    const struct {
        const char* what;
        QByteArray bytes;
        bool readWithoutLibplist;
    } cases[] = {
        {"as written", plist::toXml(written), true},
        {"nothing in it", plist::toXml({}), true},
        {"by hand, without a prolog", "<plist><dict><key>k</key><string> v </string></dict></plist>", true},
        {"lines ended by CR LF", inPlist("<dict>\r\n\t<key>k</key>\r\n\t<integer>7</integer>\r\n</dict>\r\n"), true},
        {"quotes as entities", inPlist("<dict><key>&quot;k&apos;</key><string>&quot;</string></dict>"), true},
        {"an empty string element", inPlist("<dict><key>k</key><string/></dict>"), true},
        // Left to libplist, which reads them its own way.
        {"a leading zero (octal to libplist)", inPlist("<dict><key>k</key><integer>010</integer></dict>"), false},
        {"the largest integers", inPlist("<dict><key>k</key><integer>9223372036854775807</integer></dict>"), false},
        {"a numeric reference", inPlist("<dict><key>k</key><string>&#65;&#x1F600;</string></dict>"), false},
        {"a comment", inPlist("<dict><!-- c --><key>k</key><true/></dict>"), false},
        {"a key twice", inPlist("<dict><key>k</key><true/><key>k</key><false/></dict>"), false},
        {"a key twice among texts", inPlist("<dict><key>k</key><string>a</string><key>k</key><string>b</string></dict>"), false},
        {"a key twice before the first value that is no text",
         inPlist("<dict><key>k</key><string>a</string><key>k</key><string>b</string><key>n</key><true/></dict>"), false},
        {"a real", inPlist("<dict><key>k</key><real>1.5</real></dict>"), false},
        {"data in another layout", inPlist("<dict><key>k</key><data>YW I=</data></dict>"), true},
        {"data that is no base64", inPlist("<dict><key>k</key><data>YW=I</data></dict>"), false},
        {"a date past 2037", inPlist("<dict><key>k</key><date>2050-01-01T00:00:00Z</date></dict>"), false},
        {"a date that is no day", inPlist("<dict><key>k</key><date>2021-02-29T00:00:00Z</date></dict>"), false},
        {"entities declared in the DOCTYPE",
         "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><dict><key>k</key><string>&e;</string></dict></plist>", false},
        {"an array at the root", inPlist("<array><string>a</string></array>"), false},
        {"something after the list", inPlist("<dict/>") + "<dict/>", false},
        {"cut short", plist::toXml(written).chopped(20), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ours = plist::parseWrittenXml(c.bytes);
        EXPECT_EQ(ours.has_value(), c.readWithoutLibplist);
        const auto libplists = plist::parseDictionaryThroughLibplist(c.bytes);
        const auto read = plist::parseDictionary(c.bytes);
        ASSERT_EQ(read.has_value(), libplists.has_value());
        if (read) {
            EXPECT_TRUE(plist::strictlyEqual(QVariant(*read), QVariant(*libplists)));
            // Made to fail: an entry changed is told apart in either form.
            if (const auto texts = plist::textDictionary(read->value(u"choices"_s))) {
                QVariantMap changed = *libplists;
                QVariantMap entries = changed.value(u"choices"_s).toMap();
                entries.insert(u"site7.example.com"_s, u"com.google.Chrome:Default"_s);
                changed.insert(u"choices"_s, entries);
                EXPECT_FALSE(plist::strictlyEqual(QVariant(*read), QVariant(changed)));
                EXPECT_FALSE(plist::strictlyEqual(QVariant(changed), QVariant(*read)));
                EXPECT_EQ(read->value(u"choices"_s).metaType(), QMetaType::fromType<plist::TextDictionary>());
                EXPECT_EQ(read->value(u"texts first"_s).metaType(), QMetaType::fromType<QVariantMap>());
            }
            EXPECT_EQ(plist::toXml(*read).toStdString(), plist::toXml(*libplists).toStdString());
        }
    }
}
