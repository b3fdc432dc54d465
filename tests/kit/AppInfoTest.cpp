#include "QtPrinters.h"
#include "kit/AppInfo.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(AppInfo, MajorVersionAndFullVersion) {
    const struct {
        QString version;
        qint64 major;
    } cases[] = {
        {u"2.10.1"_s, 2},
        // Empty parts are dropped before the first one is read.
        {u"..3.1"_s, 3},
        {u"0.9"_s, 0},
        // A first part that is no number, or none at all, is major version 1.
        {u"v2.1"_s, 1},
        {u"2beta"_s, 1},
        {u""_s, 1},
        {u"99999999999999999999.1"_s, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppInfo(c.version, u"7"_s).majorVersion(), c.major) << c.version.toStdString();
    EXPECT_EQ(AppInfo(u"2.10.1"_s, u"412"_s).fullVersion(), u"2.10.1 (412)"_s);
}
