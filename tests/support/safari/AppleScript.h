#pragma once

#include <QString>

namespace corvane::AppleScript {

// The text as an AppleScript string literal: backslashes doubled, double quotes escaped,
// enclosed in double quotes. A link or title can thus never end the literal early and
// inject script.
QString literal(const QString& text);

} // namespace corvane::AppleScript
