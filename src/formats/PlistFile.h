#pragma once

#include <QByteArray>
#include <QVariantMap>

#include <optional>

// The property-list file format (XML and binary), read and written with libplist, and the XML
// that Corvane writes read and written without it.
namespace corvane::plist {

// A property list (XML or binary) whose root is a dictionary; nothing for anything else,
// including a list that nests deeper than maxNesting or would expand past maxExpandedSize
// (formats/PlistNesting.h).
std::optional<QVariantMap> parseDictionary(const QByteArray& bytes);
// The same read through libplist alone, which parseDictionary leaves the files to that are not
// as toXml writes them.
std::optional<QVariantMap> parseDictionaryThroughLibplist(const QByteArray& bytes);
// The XML that toXml writes, read without libplist: nothing for anything in another form.
std::optional<QVariantMap> parseWrittenXml(QByteArrayView bytes);
// The values as an XML property list.
QByteArray toXml(const QVariantMap& values);
// The same, written by libplist.
QByteArray toXmlThroughLibplist(const QVariantMap& values);

} // namespace corvane::plist
