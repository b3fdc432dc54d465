#include "QtPrinters.h"
#include "formats/PlistFile.h"
#include "kit/PlistValue.h"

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
        {u"dates"_s, QVariantList{QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9, 500), Qt::UTC),
                                  QDateTime(QDate(1990, 5, 6), QTime(7, 8, 9), Qt::UTC),
                                  // Past what 32 bits of seconds hold, and no date at all.
                                  QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
                                  QDateTime(QDate(-40000, 1, 1), QTime(0, 0), Qt::UTC), QDateTime()}},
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
