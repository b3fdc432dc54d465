// The settings file's reader: any bytes, XML or binary, either give a dictionary or are refused
// (the file then goes aside). The check in front of libplist never counts less nesting, nor for
// a binary list fewer objects, than libplist builds; what Corvane reads without libplist, it
// reads as libplist does; and what Corvane writes back it can read again, unchanged.
#include "FuzzSupport.h"

#include "formats/LibplistCalls.h"
#include "formats/PlistFile.h"
#include "formats/PlistNesting.h"
#include "kit/PlistValue.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using corvane::fuzz::check;
namespace plist = corvane::plist;

namespace {

struct Tree {
    int depth = 0;          // arrays and dictionaries on the deepest path, the root included
    std::uint64_t size = 1; // objects, a dictionary's keys included
};

Tree treeOf(plist_t node) {
    Tree tree;
    const auto add = [&tree](const Tree& below) {
        tree.depth = std::max(tree.depth, below.depth);
        tree.size += below.size;
    };
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY:
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            add(treeOf(plist_array_get_item(node, i)));
        ++tree.depth;
        break;
    case PLIST_DICT: {
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, nullptr, &value);
            if (!value)
                break;
            add(treeOf(value));
            ++tree.size; // its key
        }
        std::free(iter);
        ++tree.depth;
        break;
    }
    default:
        break;
    }
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = corvane::fuzz::bytesOf(data, size).toByteArray();

    const bool within = plist::nestingWithin(bytes);
    if (within && !bytes.isEmpty()) {
        // Only what passed the check reaches libplist, as in the settings file's reader.
        plist_t root = nullptr;
        plist::readWithLibplist(bytes.constData(), uint32_t(bytes.size()), &root);
        if (root) {
            const Tree tree = treeOf(root);
            plist_free(root);
            // Never less than libplist nests. It may count more: it reads on past the root,
            // where libplist stops, and that errs on the safe side.
            check(tree.depth <= plist::maxNesting);
            check(tree.depth == 0 || !plist::nestingWithin(bytes, tree.depth - 1));
            // A binary list's shared objects, copied at each reference, stay within bounds.
            if (bytes.startsWith("bplist"))
                check(tree.size * 16 <= plist::maxExpandedSize);
        }
    }

    if (const auto ours = plist::parseWrittenXml(bytes)) {
        const auto libplists = plist::parseDictionaryThroughLibplist(bytes);
        check(libplists.has_value());
        check(plist::strictlyEqual(QVariant(*ours), QVariant(*libplists)));
        check(plist::toXml(*ours) == plist::toXml(*libplists));
    }

    const auto values = corvane::plist::parseDictionary(bytes);
    if (!values)
        return 0;
    check(within);
    const QByteArray written = corvane::plist::toXml(*values);
    const auto reread = corvane::plist::parseDictionary(written);
    check(reread.has_value());
    check(corvane::plist::toXml(*reread) == written);
    return 0;
}
