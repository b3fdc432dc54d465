#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::handoff {

// Which of Corvane's command-line arguments may be links: the one rule that the hand-off client
// and the application both follow. Before "--", an argument that begins with "-" is an option
// (one of Qt's, or an attempt to pass a switch to a browser), and the argument after a Qt option
// that takes a value ("-platform offscreen") is that value, unless it may be a link: no option
// swallows a link. After "--" every argument is one to judge; one that begins with "-" is never
// a link, and is refused as text that is none. Whether the rest are links is judged later.

// The positions in `arguments` (as main receives them, the program first) that may be links.
std::vector<std::size_t> linkArgumentPositions(std::span<const std::string_view> arguments);

// The positions of the arguments that Qt may read: the options before "--" with their values.
// A Qt option whose value would be a link is left out with it, so Qt takes nothing else for
// its value.
std::vector<std::size_t> qtArgumentPositions(std::span<const std::string_view> arguments);

// Whether `argument` can be a link at all: text with a scheme ("https:", "mailto:"), no control
// characters, and where it names a host and port, a host and a port number a link can have. The
// instance judges the rest; this much the client checks itself, so that a path, a stray word or
// a mistyped port is reported in the terminal instead of vanishing.
bool mayBeLink(std::string_view argument);

// `bytes` with every byte that is not part of valid UTF-8 percent-encoded ("%FF"), as browsers
// encode such bytes in a link; valid UTF-8 comes back unchanged.
std::string percentEncodeInvalidUtf8(std::string_view bytes);

// Whether `text` holds a control character (a line break, a terminal's escape sequence).
bool hasControlCharacter(std::string_view text);

// Whether `option` (with its leading dashes) is one of Qt's options that takes the next argument
// as its value.
bool qtOptionTakesValue(std::string_view option);

// The first option (before "--") that neither Corvane nor Qt knows, such as a mistyped
// "--hepl"; none when every option is known. Corvane's own are --help, -h and --version.
std::optional<std::string_view> unknownOption(std::span<const std::string_view> arguments);

// Corvane's settings commands, which open no link and work on the settings file:
// `--export-settings FILE` and `--import-settings FILE [--replace] [--yes]` ("-" for FILE is the
// standard output or input).
struct SettingsCommand {
    bool import = false;
    std::string file;
    bool replace = false; // the file's settings take the place of the current ones
    bool yes = false;     // no question before importing
};

// None when no argument names a settings command; otherwise the command, or what is wrong with
// it (its sentence), such as a link beside it or a second command.
std::optional<std::expected<SettingsCommand, std::string>> settingsCommand(
    std::span<const std::string_view> arguments);

// The link that a host typed without its scheme ("example.com", "www.example.com/a") most
// likely means, to suggest in the terminal; none for anything else (a path, a word).
std::optional<std::string> likelyLink(std::string_view argument);

} // namespace corvane::handoff
