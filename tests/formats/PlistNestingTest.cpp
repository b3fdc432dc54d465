#include "QtPrinters.h"
#include "formats/PlistNesting.h"
#include "formats/PlistFile.h"
#include "kit/PlistValue.h"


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
        // libplist reads a tag's name up to a NUL byte: "<array\0>" opens an array.
        {"XML whose tag names end in NUL bytes, one level deeper",
         xmlHead + "<dict><key>k</key>" + QByteArray("<array\0>", 8).repeated(limit) +
             QByteArray("</array>").repeated(limit) + "</dict></plist>",
         false},
        {"XML whose tag names end in NUL bytes, 100,000 levels",
         xmlHead + "<dict><key>k</key>" + QByteArray("<array\0\0>", 9).repeated(100'000), false},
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

    // libplist puts what follows an empty root inside it: here one level deeper than it looks.
    const auto afterEmptyRoot = [](int levels) {
        return xmlHead + "<array/>" + QByteArray("<array>").repeated(levels) +
               QByteArray("</array>").repeated(levels) + "</plist>";
    };
    EXPECT_TRUE(plist::nestingWithin(afterEmptyRoot(limit - 1)));
    EXPECT_FALSE(plist::nestingWithin(afterEmptyRoot(limit)));
}

// libplist copies a shared object at every reference to it, so a small binary list whose arrays
// share their items stands for a tree too large to build; it is refused at once. Sharing as
// Apple's writer does it, one object for a value that repeats, is read.
TEST(PlistNesting, BinaryListsThatWouldExpandBeyondAnyFileAreRefused) {
    // The root {"k": 1}; each array holds the next one twice, 2^60 leaves in all.
    constexpr quint32 levels = 60;
    QList<QByteArray> doubling{QByteArray("\xD1") + ref(levels + 1) + ref(1)};
    for (quint32 i = 1; i <= levels; ++i)
        doubling.append(i < levels ? QByteArray("\xA2") + ref(i + 1) + ref(i + 1) : "\x51x");
    doubling.append("\x51k");
    EXPECT_FALSE(plist::nestingWithin(bplist(doubling)));
    EXPECT_FALSE(plist::parseDictionary(bplist(doubling)));

    // One array of 100,000 references to one kilobyte of data: 100 MB.
    const auto array = [](quint32 count, quint32 item) {
        QByteArray bytes = QByteArray("\xAF\x12") + ref(count);
        for (quint32 i = 0; i < count; ++i)
            bytes += ref(item);
        return bytes;
    };
    const QByteArray kilobyte = QByteArray("\x4F\x11\x04\x00", 4) + QByteArray(1024, 'x');
    EXPECT_FALSE(plist::parseDictionary(
        bplist({QByteArray("\xD1") + ref(3) + ref(1), array(100'000, 2), kilobyte, "\x51k"})));

    // The same array and data, a thousand references: 1 MB, read.
    const auto shared = plist::parseDictionary(
        bplist({QByteArray("\xD1") + ref(3) + ref(1), array(1000, 2), kilobyte, "\x51k"}));
    ASSERT_TRUE(shared);
    const QVariantList items = shared->value(u"k"_s).toList();
    ASSERT_EQ(items.size(), 1000);
    EXPECT_EQ(items.last().toByteArray(), QByteArray(1024, 'x'));
}

// A NUL character in a text, which a damaged file can hold, makes libplist's getters abort. The
// reader never asks them: a text reads up to its first NUL, as it would be written back, and a
// dictionary whose key holds one is refused.
TEST(PlistNesting, TextsHoldingNulNeverAbortTheReader) {
    const auto xml = plist::parseDictionary(xmlHead + "<dict><key>k</key><string>a" + '\0' +
                                            "b</string></dict></plist>");
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->value(u"k"_s), QVariant(u"a"_s));

    const QByteArray utf16("\x63\x00\x61\x00\x00\x00\x62", 7); // "a", U+0000, "b"
    const auto binary = plist::parseDictionary(bplist({QByteArray("\xD1") + ref(2) + ref(1), utf16, "\x51k"}));
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->value(u"k"_s), QVariant(u"a"_s));

    EXPECT_FALSE(plist::parseDictionary(bplist({QByteArray("\xD1") + ref(1) + ref(2), utf16, "\x51x"})));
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

// A settings file far too deep is refused before libplist would recurse through it (and
// overflow the stack): it reads as no property list, so it goes aside like any damaged one.
TEST(PlistNesting, AFileFarTooDeepIsNoPropertyList) {
    for (const QByteArray& bytes : {xmlNested(100'000), binaryNested(100'000)}) {
        EXPECT_FALSE(plist::nestingWithin(bytes));
        EXPECT_EQ(plist::parseDictionary(bytes), std::nullopt);
    }
}
