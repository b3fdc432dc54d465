#pragma once

#include <QString>

namespace corvane {

// Release notes as the feed gives them, made safe to show as rich text: every active or
// embedding element removed (scripts, frames, objects, style sheets, images, forms), cut to
// `releaseNotesMaxLength` characters and to `releaseNotesMaxDepth` nested elements.
inline constexpr qsizetype releaseNotesMaxLength = 128 * 1024;
inline constexpr int releaseNotesMaxDepth = 32;
QString sanitizedReleaseNotes(const QString& html);

} // namespace corvane
