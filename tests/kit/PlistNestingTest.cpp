#include "QtPrinters.h"
#include "kit/PlistFileStorage.h"
#include "kit/PlistNesting.h"
#include "kit/PlistValue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QByteArray xmlHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)";

// A root dictionary {"k": [[[…]]]} with `levels` arrays and dictionaries in all, the root
// included; left unfinished, every array stays open.
QByteArray xmlNested(int levels, bool finished = true) {
    QByteArray xml = xmlHead + "<dict><key>k</key>" + QByteArray("<array>").repeated(levels - 1);
    if (finished)
        xml += QByteArray("</array>").repeated(levels - 1) + "</dict></plist>";
    return xml;
}

// A binary property list of the given objects; references and offsets take four bytes.
QByteArray bplist(const QList<QByteArray>& objects) {
    const auto bigEndian = [](quint64 value, int size) {
        QByteArray bytes;
        for (int i = size - 1; i >= 0; --i)
            bytes += char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    QByteArray out = "bplist00";
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint64(out.size()));
        out += object;
    }
    const auto table = quint64(out.size());
    for (quint64 offset : offsets)
        out += bigEndian(offset, 4);
    out += QByteArray(6, '\0') + char(4) + char(4);
    out += bigEndian(quint64(objects.size()), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return out;
}

QByteArray ref(quint32 object) {
    QByteArray bytes;
    for (int i = 3; i >= 0; --i)
        bytes += char((object >> (8 * i)) & 0xff);
    return bytes;
}

// The same shape as xmlNested: object 0 is the root {"k": 1}, each array holds the next one,
// the last is empty, and the key "k" comes last.
QByteArray binaryNested(int levels) {
    const auto key = quint32(levels);
    QList<QByteArray> objects{QByteArray("\xD1") + ref(key) + ref(1)};
    for (quint32 i = 1; i < key; ++i)
        objects.append(i + 1 < key ? QByteArray("\xA1") + ref(i + 1) : QByteArray("\xA0"));
    objects.append("\x51k");
    return bplist(objects);
}

} // namespace

TEST(PlistNesting, ListsUpToTheLimitReadAndDeeperOnesAreRefused) {
    const int limit = plist::maxNesting;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool reads;
    };
    const Case cases[] = {
        {"XML at the limit", xmlNested(limit), true},
        {"XML one level deeper", xmlNested(limit + 1), false},
        {"XML 100,000 levels", xmlNested(100'000), false},
        {"unfinished XML, 1,000,000 levels", xmlNested(1'000'000, false), false},
        {"binary at the limit", binaryNested(limit), true},
        {"binary one level deeper", binaryNested(limit + 1), false},
        {"binary 1,000,000 levels", binaryNested(1'000'000), false},
        {"binary with an array that holds itself",
         bplist({QByteArray("\xD1") + ref(2) + ref(1), QByteArray("\xA1") + ref(1), "\x51k"}), false},
        {"binary with a reference past the last object",
         bplist({QByteArray("\xD1") + ref(2) + ref(1), QByteArray("\xA1") + ref(9), "\x51k"}), false},
    };
    for (const Case& c : cases) {
        const auto values = plist::parseDictionary(c.bytes);
        EXPECT_EQ(values.has_value(), c.reads) << c.name;
        if (c.reads && values) {
            EXPECT_TRUE(plist::isArray(values->value(u"k"_s))) << c.name;
        }
    }
}

// What only looks like nesting is not counted, and a wide list is not a deep one.
TEST(PlistNesting, MarkupInCommentsTextAndQuotesCountsNothing) {
    const QByteArray opens = QByteArray("<array>").repeated(2 * plist::maxNesting);
    QByteArray xml = xmlHead + "<!-- " + opens + " -->";
    xml += "<?note \"" + opens + "\"?>";
    xml += "<dict><key>cdata</key><string><![CDATA[" + opens + "]]></string>";
    xml += "<key>wide</key><array>" + QByteArray("<array><dict/></array>").repeated(5000) + "</array>";
    xml += "<key>escaped</key><string>" + QByteArray("&lt;array&gt;").repeated(300) + "</string>";
    xml += "</dict></plist>";
    const auto values = plist::parseDictionary(xml);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->value(u"cdata"_s).toString().toUtf8(), opens);
    EXPECT_EQ(values->value(u"wide"_s).toList().size(), 5000);
    EXPECT_EQ(values->value(u"escaped"_s).toString().size(), 300 * 7);
}

// A settings file too deep to read is put aside like any damaged one, and Corvane starts.
TEST(PlistNesting, ASettingsFileTooDeepIsMovedAside) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"com.nerlo.corvane.plist"_s);
    for (const QByteArray& bytes : {xmlNested(100'000), binaryNested(100'000)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        PlistFileStorage storage(path);
        EXPECT_FALSE(storage.objectForKey(u"k"_s).isValid());
        EXPECT_FALSE(QFile::exists(path));
        const QStringList aside = QDir(dir.path()).entryList({u"*.corrupt-*"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile::remove(dir.filePath(aside.first()));
        storage.setObjectForKey(u"fresh"_s, u"k"_s);
        EXPECT_TRUE(storage.flush());
        QFile::remove(path);
    }
}
