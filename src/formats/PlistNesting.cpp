#include "formats/PlistNesting.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::plist {

namespace {

using Pos = const char*;

bool startsWith(Pos at, Pos end, std::string_view text) {
    return std::size_t(end - at) >= text.size() && std::equal(text.begin(), text.end(), at);
}

// The first `text` at or after `from`, or `end`.
Pos find(Pos from, Pos end, std::string_view text) {
    return std::search(from, end, text.begin(), text.end());
}

// The first position at or after `from` where `stop` holds, passing over a double-quoted stretch
// whole, as libplist does inside tags, processing instructions and the document type.
template <typename Stop>
Pos findOutsideQuotes(Pos from, Pos end, Stop stop) {
    for (Pos at = from; at < end; ++at) {
        if (*at == '"') {
            at = std::find(at + 1, end, '"');
            if (at == end)
                return end;
            continue;
        }
        if (stop(at))
            return at;
    }
    return end;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Counts the arrays and dictionaries open at each tag. Text is passed over wherever it is: where
// libplist reads text (inside a string or a key) it stops only at "<" too, and where it allows
// none its reading ends with an error, after which nothing it could nest matters.
bool xmlNestingWithin(Pos at, Pos end, int limit) {
    int depth = 0;
    while ((at = std::find(at, end, '<')) != end) {
        if (++at == end)
            break;
        if (*at == '?') {
            at = findOutsideQuotes(at, end, [end](Pos p) { return startsWith(p, end, "?>"); });
            if (at == end)
                break;
            at += 2;
            continue;
        }
        if (*at == '!') {
            if (startsWith(at, end, "!--")) {
                at = find(at + 3, end, "-->");
                if (at == end)
                    break;
                at += 3;
            } else if (startsWith(at, end, "![CDATA[")) {
                at = find(at + 8, end, "]]>");
                if (at == end)
                    break;
                at += 3;
            } else if (startsWith(at, end, "!DOCTYPE")) {
                at = findOutsideQuotes(at + 8, end, [](Pos p) { return *p == '[' || *p == '>'; });
                if (at != end && *at == '[')
                    at = findOutsideQuotes(at, end, [end](Pos p) { return startsWith(p, end, "]>"); });
                if (at == end)
                    break;
                at += *at == '>' ? 1 : 2;
            } else {
                break; // libplist refuses any other "<!"
            }
            continue;
        }
        // A tag: the name runs to a space or an angle bracket, the rest to ">" outside quotes.
        // libplist copies the name as a C string, so a NUL byte ends it ("<array\0x>" opens an
        // array).
        const Pos name = at;
        at = std::find_if(at, end, [](char c) { return isSpace(c) || c == '<' || c == '>'; });
        Pos nameEnd = std::find(name, at, '\0');
        if (at != end && *at != '>')
            at = findOutsideQuotes(at, end, [](Pos p) { return *p == '<' || *p == '>'; });
        if (at == end || *at != '>')
            break; // an unfinished tag ends libplist's reading
        const bool empty = *(at - 1) == '/';
        if (empty)
            nameEnd = std::min(nameEnd, at - 1); // "<array/>" names "array"
        ++at;
        const std::string_view tag(name, std::size_t(nameEnd - name));
        if (tag == "array" || tag == "dict") {
            if (depth + 1 > limit)
                return false;
            // An empty one at the top stays open: libplist puts what follows an empty root
            // inside it ("<array/><array/>" is an array in an array).
            if (!empty || depth == 0)
                ++depth;
        } else if ((tag == "/array" || tag == "/dict") && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::uint64_t bigEndian(const std::uint8_t* at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | at[i];
    return value;
}

// One object of a binary list: the references it holds (its items; a dictionary's keys, then its
// values), or the bytes of text or data that libplist copies for it.
struct Refs {
    const std::uint8_t* first = nullptr;
    std::uint64_t count = 0;
    bool container = false;
    std::uint64_t payload = 0;
    bool dictionary = false;
    bool textWithNul = false; // UTF-16 text holding U+0000
};

// What one object adds to the tree libplist builds, its items aside.
constexpr std::uint64_t objectSize = 16;

bool binaryNestingWithin(QByteArrayView bytes, int limit) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto size = std::uint64_t(bytes.size());
    constexpr std::uint64_t headerSize = 8, trailerSize = 32;
    if (size < headerSize + trailerSize)
        return false;
    // The trailer: sizes of an offset and of a reference, the object count, the top object and
    // where the offset table starts.
    const std::uint64_t dataEnd = size - trailerSize;
    const std::uint8_t* trailer = data + dataEnd;
    const int offsetSize = trailer[6], refSize = trailer[7];
    const std::uint64_t count = bigEndian(trailer + 8, 8), top = bigEndian(trailer + 16, 8),
                        table = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 ||
        top >= count || table < headerSize || table > dataEnd ||
        (dataEnd - table) / std::uint64_t(offsetSize) < count)
        return false;

    const auto refsOf = [&](std::uint64_t object) -> std::optional<Refs> {
        const std::uint64_t offset = bigEndian(data + table + object * std::uint64_t(offsetSize), offsetSize);
        if (offset < headerSize || offset >= dataEnd)
            return std::nullopt;
        const std::uint8_t marker = data[offset];
        const int type = marker >> 4;
        const bool container = type >= 0xA && type <= 0xD;
        // Data, ASCII text and UTF-16 text carry a count of bytes or units.
        const bool sized = type == 0x4 || type == 0x5 || type == 0x6;
        if (!container && !sized)
            return Refs{}; // a value of a fixed size: nothing below it
        std::uint64_t entries = marker & 0xF;
        std::uint64_t at = offset + 1;
        if (entries == 0xF) { // the count follows as an integer object
            const auto unreadable = container ? std::nullopt : std::optional<Refs>(Refs{});
            if (at >= dataEnd || (data[at] >> 4) != 0x1 || (data[at] & 0xF) > 3)
                return unreadable; // a value libplist refuses in its turn
            const int intSize = 1 << (data[at] & 0xF);
            if (dataEnd - ++at < std::uint64_t(intSize))
                return unreadable;
            entries = bigEndian(data + at, intSize);
            at += std::uint64_t(intSize);
        }
        if (!container) {
            Refs value{nullptr, 0, false, std::min(entries, maxExpandedSize) * (type == 0x6 ? 2 : 1)};
            if (type == 0x6 && value.payload <= dataEnd - at) {
                for (std::uint64_t unit = at; unit < at + value.payload && !value.textWithNul; unit += 2)
                    value.textWithNul = data[unit] == 0 && data[unit + 1] == 0;
            }
            return value;
        }
        const std::uint64_t perEntry = type == 0xD ? 2 : 1;
        if (entries > (dataEnd - at) / (perEntry * std::uint64_t(refSize)))
            return std::nullopt;
        return Refs{data + at, entries * perEntry, true, 0, type == 0xD};
    };

    // A walk from the top object that never revisits an object: each one's own nesting and the
    // size of its tree are kept, so objects shared by many parents cost once here, while their
    // trees count once for each parent, as libplist builds them.
    constexpr std::uint8_t unseen = 0, onPath = 255;
    static_assert(maxNesting < onPath);
    if (limit >= onPath)
        limit = onPath - 1;
    const auto root = refsOf(top);
    if (!root)
        return false;
    const auto sizeOf = [](const Refs& refs) { return objectSize + refs.payload; };
    if (!root->container)
        return sizeOf(*root) <= maxExpandedSize;
    if (limit < 1)
        return false;
    struct Frame {
        std::uint64_t object;
        Refs refs;
        std::uint64_t next = 0;
        int deepestChild = 0;
        std::uint64_t size = objectSize; // of its tree so far, never past maxExpandedSize
    };
    std::vector<std::uint8_t> nesting(count, unseen);
    std::vector<std::uint32_t> treeSize(count, 0); // of each container whose walk is done
    static_assert(maxExpandedSize < std::uint64_t(1) << 31);
    std::vector<Frame> path{Frame{top, *root}};
    nesting[top] = onPath;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.refs.count) {
            const int own = 1 + frame.deepestChild;
            nesting[frame.object] = std::uint8_t(own);
            treeSize[frame.object] = std::uint32_t(frame.size);
            const std::uint64_t finished = frame.size;
            path.pop_back();
            if (!path.empty()) {
                path.back().deepestChild = std::max(path.back().deepestChild, own);
                if ((path.back().size += finished) > maxExpandedSize)
                    return false;
            }
            continue;
        }
        const std::uint64_t child = bigEndian(frame.refs.first + frame.next++ * std::uint64_t(refSize), refSize);
        if (child >= count || nesting[child] == onPath)
            return false; // out of range, or a cycle
        if (nesting[child] != unseen) {
            if (path.size() + nesting[child] > std::size_t(limit))
                return false;
            frame.deepestChild = std::max(frame.deepestChild, int(nesting[child]));
            if ((frame.size += treeSize[child]) > maxExpandedSize)
                return false;
            continue;
        }
        const auto refs = refsOf(child);
        if (!refs)
            return false;
        // libplist reads such a key, but aborts when asked for its text.
        if (refs->textWithNul && frame.refs.dictionary && frame.next <= frame.refs.count / 2)
            return false;
        if (!refs->container) {
            if ((frame.size += sizeOf(*refs)) > maxExpandedSize)
                return false;
            continue;
        }
        if (path.size() + 1 > std::size_t(limit))
            return false;
        nesting[child] = onPath;
        path.push_back(Frame{child, *refs}); // `frame` is not used past this point
    }
    return true;
}

} // namespace

bool nestingWithin(QByteArrayView bytes, int limit) {
    // libplist takes anything that begins so for a binary list.
    if (bytes.startsWith("bplist"))
        return binaryNestingWithin(bytes, limit);
    return xmlNestingWithin(bytes.data(), bytes.data() + bytes.size(), limit);
}

} // namespace corvane::plist
