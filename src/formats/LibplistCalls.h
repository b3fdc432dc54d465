#pragma once

#include <plist/plist.h>

#include <cstdint>

namespace corvane::plist {

// libplist 2.3 reports the format it read through a fourth argument and frees what it wrote with
// one call for every format; Debian 12 has 2.2, Debian 13 2.6.
inline void readWithLibplist(const char* bytes, uint32_t length, plist_t* root) {
#ifdef CORVANE_LIBPLIST_FORMATS
    plist_from_memory(bytes, length, root, nullptr);
#else
    plist_from_memory(bytes, length, root);
#endif
}

inline void freeLibplistText(char* text) {
#ifdef CORVANE_LIBPLIST_FORMATS
    plist_mem_free(text);
#else
    plist_to_xml_free(text);
#endif
}

} // namespace corvane::plist
