// Release notes as the feed gives them, before Qt lays them out: the input is the notes as they
// come, and again repeated past the length they are cut to, so that any pattern is also tried
// at the largest size that reaches the sanitiser (a stall there holds up every link behind it;
// run_fuzzers.sh gives this target a short timeout). What comes out is within the length and
// opens none of the elements that are taken out, whatever their spelling (a closing tag left
// over closes nothing).
#include "FuzzSupport.h"

#include "app/updates/ReleaseNotes.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;

namespace {

void checkSanitized(const QString& notes) {
    static const QRegularExpression removed(
        uR"(<\s*(script|style|iframe|object|embed|applet|frameset|noscript|template|svg|math|img|link|meta|base|frame|source|video|audio|picture|form|input|button)\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString clean = corvane::sanitizedReleaseNotes(notes);
    check(clean.size() <= corvane::releaseNotesMaxLength);
    check(!removed.match(clean).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString notes = QString::fromUtf8(corvane::fuzz::bytesOf(data, size));
    checkSanitized(notes);
    if (!notes.isEmpty())
        checkSanitized(notes.repeated(corvane::releaseNotesMaxLength / notes.size() + 2));
    return 0;
}
