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
