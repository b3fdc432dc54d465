// The window-title match. Fields (cut at NUL bytes): a window title, then profile names. The one
// name found is one of the names, occurs in the title as a word, and the match does not depend
// on the names' order.
#include "FuzzSupport.h"

#include "kit/ProfileMatch.h"

#include <QStringList>

#include <algorithm>

using corvane::fuzz::check;
namespace ProfileMatch = corvane::ProfileMatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList fields;
    for (QByteArrayView field : corvane::fuzz::fields(corvane::fuzz::bytesOf(data, size)))
        fields.append(QString::fromUtf8(field));
    const QString title = fields.takeFirst();

    const auto found = ProfileMatch::profile(title, fields);
    if (found) {
        check(!found->isEmpty());
        check(fields.contains(*found));
        check(ProfileMatch::occursAsWord(*found, title));
    }
    QStringList reversed = fields;
    std::reverse(reversed.begin(), reversed.end());
    check(ProfileMatch::profile(title, reversed) == found);
    return 0;
}
