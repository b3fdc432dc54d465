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

std::optional<std::string_view> unknownOption(std::span<const std::string_view> arguments) {
    // Qt's options that take no value, which the application started in our place reads.
    static constexpr std::array<std::string_view, 6> qtFlags{
        "reverse", "nograb", "dograb", "sync", "widgetcount", "testability",
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--")
            break;
        if (!argument.starts_with('-'))
            continue;
        if (argument == "--help" || argument == "-h" || argument == "--version")
            continue;
        std::string_view name = argument;
        while (name.starts_with('-'))
            name.remove_prefix(1);
        name = name.substr(0, name.find('='));
        if (qtOptionTakesValue(name)) {
            if (argument.find('=') == std::string_view::npos)
                ++i;
            continue;
        }
        if (std::find(qtFlags.begin(), qtFlags.end(), name) != qtFlags.end())
            continue;
        return argument;
    }
    return std::nullopt;
}

std::optional<std::string> likelyLink(std::string_view argument) {
    const std::string_view host = argument.substr(0, argument.find('/'));
    const auto hostCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    };
    const std::size_t lastDot = host.rfind('.');
    if (host.empty() || lastDot == std::string_view::npos || lastDot == 0 ||
        lastDot + 2 > host.size() || host.front() == '-' || host.front() == '.' ||
        !std::all_of(host.begin(), host.end(), hostCharacter) || hasControlCharacter(argument) ||
        argument.find(' ') != std::string_view::npos)
        return std::nullopt;
    return "https://" + std::string(argument) + (argument.size() == host.size() ? "/" : "");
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
