// The `corvane` client's command line, as the desktop or a stranger's script gives it: the
// input's fields (cut at each NUL, as argv is) after the program's name. The links and Qt's
// arguments are apart, in order, and never the program; a link before "--" is no option, and a
// value Qt takes is never a link. An unknown option and a settings command's file are among the
// arguments; a file is no option and no link. A suggested link is one the client itself takes,
// and percent-encoding leaves valid UTF-8 alone, so a second pass changes nothing.
#include "FuzzCheck.h"

#include "handoff/LinkArguments.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using corvane::fuzz::check;
namespace handoff = corvane::handoff;

namespace {

void checkPositions(const std::vector<std::size_t>& positions, std::size_t count) {
    check(std::is_sorted(positions.begin(), positions.end()));
    check(std::adjacent_find(positions.begin(), positions.end()) == positions.end());
    for (const std::size_t position : positions)
        check(position >= 1 && position < count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments{"corvane"};
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        arguments.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    const auto links = handoff::linkArgumentPositions(arguments);
    const auto qt = handoff::qtArgumentPositions(arguments);
    // The "--" that ends the options: the first that is no Qt option's value ("-title --").
    std::size_t dashes = 1;
    while (dashes < arguments.size() &&
           (arguments[dashes] != "--" || std::binary_search(qt.begin(), qt.end(), dashes)))
        ++dashes;
    checkPositions(links, arguments.size());
    checkPositions(qt, arguments.size());
    for (const std::size_t position : links) {
        check(position != dashes);
        if (position < dashes)
            check(!arguments[position].starts_with('-'));
        check(!std::binary_search(qt.begin(), qt.end(), position));
    }
    // Qt's arguments: options, each that takes a value followed by it, and that value no link.
    for (std::size_t i = 0; i < qt.size(); ++i) {
        check(qt[i] < dashes && arguments[qt[i]].starts_with('-'));
        if (handoff::qtOptionTakesValue(arguments[qt[i]])) {
            check(i + 1 < qt.size() && qt[i + 1] == qt[i] + 1);
            check(!handoff::mayBeLink(arguments[qt[++i]]));
        }
    }
    if (const auto unknown = handoff::unknownOption(arguments)) {
        const auto at = std::find_if(arguments.begin() + 1, arguments.begin() + std::ptrdiff_t(dashes),
                                     [&](std::string_view argument) { return argument.data() == unknown->data(); });
        check(at != arguments.begin() + std::ptrdiff_t(dashes) && unknown->starts_with('-'));
    }
    if (const auto command = handoff::settingsCommand(arguments); command && *command) {
        const handoff::SettingsCommand& settings = **command;
        check(!settings.file.empty() && (settings.file == "-" || !settings.file.starts_with('-')));
        check(settings.file.find("://") == std::string::npos);
        check(settings.import || (!settings.replace && !settings.yes));
    }

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (handoff::mayBeLink(argument))
            check(!handoff::hasControlCharacter(argument) && argument.find(':') != std::string_view::npos);
        if (const auto suggestion = handoff::likelyLink(argument))
            check(handoff::mayBeLink(*suggestion));
    }
    const std::string encoded = handoff::percentEncodeInvalidUtf8(input);
    check(encoded.size() >= input.size());
    check(handoff::percentEncodeInvalidUtf8(encoded) == encoded);
    return 0;
}
