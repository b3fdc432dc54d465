#include "QtPrinters.h"
#include "kit/AppInfo.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(AppInfo, VersionTexts) {
    const struct {
        QVariantMap info;
        QString version;
        qint64 major;
        QString full;
    } cases[] = {
        {{{u"CFBundleShortVersionString"_s, u"2.10.1"_s}, {u"CFBundleVersion"_s, u"412"_s}},
         u"2.10.1"_s, 2, u"2.10.1 (412)"_s},
        {{}, u"?"_s, 1, u"? (?)"_s},
        {{{u"CFBundleVersion"_s, u"7"_s}}, u"?"_s, 1, u"? (7)"_s},
        // Values that are not texts count as missing.
        {{{u"CFBundleShortVersionString"_s, 3}, {u"CFBundleVersion"_s, 12}}, u"?"_s, 1, u"? (?)"_s},
        {{{u"CFBundleShortVersionString"_s, QByteArray("3.0")}}, u"?"_s, 1, u"? (?)"_s},
        // Empty parts are dropped before the first one is read.
        {{{u"CFBundleShortVersionString"_s, u"..3.1"_s}}, u"..3.1"_s, 3, u"..3.1 (?)"_s},
        {{{u"CFBundleShortVersionString"_s, u"0.9"_s}}, u"0.9"_s, 0, u"0.9 (?)"_s},
        {{{u"CFBundleShortVersionString"_s, u"v2.1"_s}}, u"v2.1"_s, 1, u"v2.1 (?)"_s},
        {{{u"CFBundleShortVersionString"_s, u"2beta"_s}}, u"2beta"_s, 1, u"2beta (?)"_s},
        {{{u"CFBundleShortVersionString"_s, u""_s}}, u""_s, 1, u" (?)"_s},
        {{{u"CFBundleShortVersionString"_s, u"99999999999999999999.1"_s}},
         u"99999999999999999999.1"_s, 1, u"99999999999999999999.1 (?)"_s},
    };
    for (const auto& c : cases) {
        const AppInfo info(c.info);
        EXPECT_EQ(info.version(), c.version);
        EXPECT_EQ(info.majorVersion(), c.major) << c.version.toStdString();
        EXPECT_EQ(info.fullVersion(), c.full);
    }
}
