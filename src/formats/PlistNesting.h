#pragma once

#include <QByteArrayView>

#include <cstdint>

// How deeply a property list nests its arrays and dictionaries, found from the bytes alone.
// libplist builds, converts and frees its trees by recursion, one stack frame per level, so a
// file nested some ten thousand levels deep crashes the reader; this check runs first.
namespace corvane::plist {

// Generous for any real settings file, whose values nest two or three levels.
inline constexpr int maxNesting = 128;

// libplist copies an object of a binary list at every reference to it, so a few hundred bytes
// whose arrays share their items can stand for a tree of billions. The tree it would build,
// counted as 16 bytes an object plus its texts and data (about its size as XML), is held to
// the size of the largest settings file read.
inline constexpr std::uint64_t maxExpandedSize = 16 * 1024 * 1024;

// True when no path from the root passes more than `limit` arrays and dictionaries (the root and
// empty ones included). A binary list (it begins "bplist") is walked through its object
// references, and one that cannot be walked (a reference out of range, a cycle), whose tree
// would be larger than maxExpandedSize, or with a dictionary key in UTF-16 that holds U+0000
// (libplist aborts when asked for that key) is false. XML is read with the tokenizing rules of
// libplist's own reader, so that what it would nest is what is counted; bytes it would refuse
// end the count there, as they end its reading.
bool nestingWithin(QByteArrayView bytes, int limit = maxNesting);

} // namespace corvane::plist
