#include "handoff/LinkArguments.h"

#include <algorithm>
#include <array>

namespace corvane::handoff {

bool qtOptionTakesValue(std::string_view option) {
    while (option.starts_with('-'))
        option.remove_prefix(1);
    static constexpr std::array<std::string_view, 16> withValue{
        "platform", "platformpluginpath", "platformtheme", "plugin",
        "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
        "geometry", "title", "name", "style",
        "stylesheet", "session", "visual", "ncols",
    };
    return std::find(withValue.begin(), withValue.end(), option) != withValue.end();
}

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool mayBeLink(std::string_view argument) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (hasControlCharacter(argument) || argument.empty() || !letter(argument.front()))
        return false;
    for (const char c : argument.substr(1)) {
        if (c == ':')
            return true;
        if (!letter(c) && !digit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

std::vector<std::size_t> linkArgumentPositions(std::span<const std::string_view> arguments) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].starts_with('-')) {
            if (qtOptionTakesValue(arguments[i]))
                ++i;
            continue;
        }
        positions.push_back(i);
    }
    return positions;
}

} // namespace corvane::handoff
