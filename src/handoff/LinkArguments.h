#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::handoff {

// Which of Corvane's command-line arguments may be links: the one rule that the hand-off client
// and the application both follow. An argument that begins with "-" is never a link (it may be
// one of Qt's options, or an attempt to pass a switch to a browser); nor is the value of a Qt
// option that takes one ("-platform offscreen"). Whether the rest are links is judged later.

// The positions in `arguments` (as main receives them, the program first) that may be links.
std::vector<std::size_t> linkArgumentPositions(std::span<const std::string_view> arguments);

// Whether `argument` can be a link at all: text with a scheme ("https:", "mailto:") and no
// control characters. The instance judges the rest; this much the client checks itself, so that
// a path or a stray word typed in a terminal is reported there instead of vanishing.
bool mayBeLink(std::string_view argument);

// Whether `text` holds a control character (a line break, a terminal's escape sequence).
bool hasControlCharacter(std::string_view text);

// Whether `option` (with its leading dashes) is one of Qt's options that takes the next argument
// as its value.
bool qtOptionTakesValue(std::string_view option);

// The first option (before "--") that neither Corvane nor Qt knows, such as a mistyped
// "--hepl"; none when every option is known. Corvane's own are --help, -h and --version.
std::optional<std::string_view> unknownOption(std::span<const std::string_view> arguments);

// The link that a host typed without its scheme ("example.com", "www.example.com/a") most
// likely means, to suggest in the terminal; none for anything else (a path, a word).
std::optional<std::string> likelyLink(std::string_view argument);

} // namespace corvane::handoff
