#pragma once

#include <plist/plist.h>

#include <cstdint>

namespace corvane::plist {

// libplist 2.3 changed a few calls; Debian 12 has 2.2, Debian 13 2.6.

// 2.3 reports the format it read through a fourth argument.
inline void readWithLibplist(const char* bytes, uint32_t length, plist_t* root) {
#ifdef CORVANE_LIBPLIST_FORMATS
    plist_from_memory(bytes, length, root, nullptr);
#else
    plist_from_memory(bytes, length, root);
#endif
}

// 2.3 keeps the sign of an integer node and writes a negative one as such only when it is made
// signed; 2.2 had unsigned nodes alone, and wrote them signed.
inline plist_t newLibplistInteger(int64_t value) {
#ifdef CORVANE_LIBPLIST_FORMATS
    return plist_new_int(value);
#else
    return plist_new_uint(static_cast<uint64_t>(value));
#endif
}

// 2.3 frees what it wrote with one call for every format.
inline void freeLibplistText(char* text) {
#ifdef CORVANE_LIBPLIST_FORMATS
    plist_mem_free(text);
#else
    plist_to_xml_free(text);
#endif
}

} // namespace corvane::plist
