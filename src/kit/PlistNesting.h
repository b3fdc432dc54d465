#pragma once

#include <QByteArrayView>

// How deeply a property list nests its arrays and dictionaries, found from the bytes alone.
// libplist builds, converts and frees its trees by recursion, one stack frame per level, so a
// file nested some ten thousand levels deep crashes the reader; this check runs first.
namespace corvane::plist {

// Generous for any real settings file, whose values nest two or three levels.
inline constexpr int maxNesting = 128;

// True when no path from the root passes more than `limit` arrays and dictionaries (the root and
// empty ones included). A binary list (it begins "bplist") is walked through its object
// references, and one that cannot be walked (a reference out of range, a cycle) is false. XML is
// read with the tokenizing rules of libplist's own reader, so that what it would nest is what is
// counted; bytes it would refuse end the count there, as they end its reading.
bool nestingWithin(QByteArrayView bytes, int limit = maxNesting);

} // namespace corvane::plist
