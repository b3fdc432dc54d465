// The settings file's reader: any bytes, XML or binary, either give a dictionary or are refused
// (the file then goes aside). The nesting check in front of libplist never counts less than
// libplist builds, so it never lets a deeper list through; and what Corvane writes back it can
// read again, unchanged.
#include "FuzzSupport.h"

#include "kit/PlistFileStorage.h"
#include "kit/PlistNesting.h"
#include "kit/PlistValue.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

using corvane::fuzz::check;
namespace plist = corvane::plist;

namespace {

// Arrays and dictionaries on the deepest path, the root included.
int depthOf(plist_t node) {
    int below = 0;
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY:
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            below = std::max(below, depthOf(plist_array_get_item(node, i)));
        return 1 + below;
    case PLIST_DICT: {
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, nullptr, &value);
            if (!value)
                break;
            below = std::max(below, depthOf(value));
        }
        std::free(iter);
        return 1 + below;
    }
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = corvane::fuzz::bytesOf(data, size).toByteArray();

    const bool within = plist::nestingWithin(bytes);
    if (within && !bytes.isEmpty()) {
        // Only what passed the check reaches libplist, as in the settings file's reader.
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        if (root) {
            const int depth = depthOf(root);
            plist_free(root);
            // Never less than libplist nests. It may count more: it reads on past the root,
            // where libplist stops, and that errs on the safe side.
            check(depth <= plist::maxNesting);
            check(depth == 0 || !plist::nestingWithin(bytes, depth - 1));
        }
    }

    const auto values = corvane::PlistFileStorage::parse(bytes);
    if (!values)
        return 0;
    check(within);
    const QByteArray written = corvane::PlistFileStorage::serialize(*values);
    const auto reread = corvane::PlistFileStorage::parse(written);
    check(reread.has_value());
    check(corvane::PlistFileStorage::serialize(*reread) == written);
    return 0;
}
