#pragma once

#include <QString>

namespace corvane::safari {

// The AppleScript that lists Safari's windows on screen: one line each, its id, a tab, its name.
// Safari's browser sends it, and the simulated Safari answers it: one text for both.
inline const QString windowListScript = QStringLiteral(
    "set out to {}\n"
    "tell application id \"com.apple.Safari\"\n"
    "    repeat with w in windows\n"
    "        try\n"
    "            if (visible of w) or (miniaturized of w) then\n"
    "                set end of out to ((id of w) as text) & (character id 9) & (name of w)\n"
    "            end if\n"
    "        end try\n"
    "    end repeat\n"
    "end tell\n"
    "set AppleScript's text item delimiters to (character id 10)\n"
    "return out as text");

} // namespace corvane::safari
