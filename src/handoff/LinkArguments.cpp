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

namespace {

// Qt's options that take no value, which the application started in our place reads.
bool isQtFlag(std::string_view option) {
    while (option.starts_with('-'))
        option.remove_prefix(1);
    static constexpr std::array<std::string_view, 6> qtFlags{
        "reverse", "nograb", "dograb", "sync", "widgetcount", "testability",
    };
    return std::find(qtFlags.begin(), qtFlags.end(), option) != qtFlags.end();
}

} // namespace

std::optional<std::string_view> unknownOption(std::span<const std::string_view> arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--")
            break;
        if (!argument.starts_with('-'))
            continue;
        if (argument == "--help" || argument == "-h" || argument == "--version" || argument == "--ask-next")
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
        if (isQtFlag(name))
            continue;
        return argument;
    }
    return std::nullopt;
}

std::optional<std::expected<SettingsCommand, std::string>> settingsCommand(
    std::span<const std::string_view> arguments) {
    const auto isCommand = [](std::string_view argument) {
        return argument == "--export-settings" || argument == "--import-settings" ||
               argument.starts_with("--export-settings=") || argument.starts_with("--import-settings=");
    };
    if (std::none_of(arguments.begin() + std::min<std::ptrdiff_t>(1, std::ssize(arguments)), arguments.end(),
                     isCommand))
        return std::nullopt;
    using Result = std::expected<SettingsCommand, std::string>;
    std::optional<SettingsCommand> command;
    bool replace = false;
    bool yes = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (isCommand(argument)) {
            if (command)
                return Result(std::unexpect, "give one settings command at a time");
            command.emplace();
            command->import = argument.starts_with("--import");
            const std::size_t equals = argument.find('=');
            if (equals != std::string_view::npos)
                command->file = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                command->file = arguments[++i];
            // No option takes a link for its value, this one neither.
            if (command->file.empty() || (command->file != "-" && command->file.starts_with('-')) ||
                command->file.find("://") != std::string::npos)
                return Result(std::unexpect, std::string(argument.substr(0, argument.find('='))) +
                                                 " needs the name of a file");
        } else if (argument == "--replace") {
            replace = true;
        } else if (argument == "--yes" || argument == "-y") {
            yes = true;
        } else {
            return Result(std::unexpect, "a settings command takes no links or other options");
        }
    }
    if ((replace || yes) && !command->import)
        return Result(std::unexpect, "--replace and --yes go with --import-settings");
    command->replace = replace;
    command->yes = yes;
    return Result(*command);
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

namespace {

bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

// The index of the ":" that ends the scheme, or npos when the text starts with none.
std::size_t schemeEnd(std::string_view text) {
    if (text.empty() || !asciiLetter(text.front()))
        return std::string_view::npos;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':')
            return i;
        if (!asciiLetter(c) && !asciiDigit(c) && c != '+' && c != '-' && c != '.')
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

bool validPort(std::string_view digits) {
    unsigned port = 0;
    for (const char c : digits) {
        if (!asciiDigit(c))
            return false;
        port = port * 10 + unsigned(c - '0');
        if (port > 65535)
            return false;
    }
    return true;
}

// Where the link names a host and port, whether it names a host and a port a link can have,
// read as kit/Url reads them (the instance refuses the rest with no one to tell): the host is
// what follows any credentials up to the first ":" outside brackets, the port the digits after
// it. The host's own text is left to the instance.
bool hostAndPortMayBeValid(std::string_view text, std::size_t colon) {
    std::string scheme(text.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (scheme == "file")
        return true; // a file link has no port, and its host is the instance's to judge
    // Browsers read these leniently: "\" counts as "/", the slashes may be missing or doubled.
    const bool special = scheme == "http" || scheme == "https" || scheme == "ws" ||
                         scheme == "wss" || scheme == "ftp";
    const auto slash = [&](std::size_t i) {
        return i < text.size() && (text[i] == '/' || (special && text[i] == '\\'));
    };
    std::size_t start = colon + 1;
    if (special) {
        while (slash(start))
            ++start;
    } else if (slash(start) && slash(start + 1)) {
        start += 2;
    } else {
        return true; // no host at all, as in "mailto:"
    }
    std::size_t end = start;
    while (end < text.size() && !slash(end) && text[end] != '?' && text[end] != '#')
        ++end;
    const std::string_view authority = text.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    const std::string_view hostAndPort =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::size_t portColon = std::string_view::npos;
    bool inBrackets = false;
    for (std::size_t i = 0; i < hostAndPort.size() && portColon == std::string_view::npos; ++i) {
        if (hostAndPort[i] == '[')
            inBrackets = true;
        else if (hostAndPort[i] == ']')
            inBrackets = false;
        else if (hostAndPort[i] == ':' && !inBrackets)
            portColon = i;
    }
    const std::string_view host = hostAndPort.substr(0, portColon);
    if (portColon != std::string_view::npos)
        return !host.empty() && validPort(hostAndPort.substr(portColon + 1));
    // A web link needs a host, and so do credentials.
    return !host.empty() || (!special && at == std::string_view::npos);
}

// The length of the valid UTF-8 sequence at the start of `bytes`; 0 when there is none.
std::size_t utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

bool mayBeLink(std::string_view argument) {
    if (hasControlCharacter(argument))
        return false;
    const std::size_t colon = schemeEnd(argument);
    return colon != std::string_view::npos && hostAndPortMayBeValid(argument, colon);
}

std::string percentEncodeInvalidUtf8(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        if (const std::size_t length = utf8SequenceLength(bytes); length > 0) {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes.front());
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
        bytes.remove_prefix(1);
    }
    return out;
}

namespace {

// Which arguments may be links and which are Qt's, by the rules of LinkArguments.h.
struct ArgumentRoles {
    std::vector<std::size_t> links;
    std::vector<std::size_t> qt;
};

ArgumentRoles argumentRoles(std::span<const std::string_view> arguments) {
    ArgumentRoles roles;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            for (++i; i < arguments.size(); ++i)
                roles.links.push_back(i);
            break;
        }
        if (!argument.starts_with('-')) {
            roles.links.push_back(i);
            continue;
        }
        if (!qtOptionTakesValue(argument)) {
            // A switch meant for a browser is no business of Qt's either.
            if (isQtFlag(argument) || (argument.find('=') != std::string_view::npos &&
                                       qtOptionTakesValue(argument.substr(0, argument.find('=')))))
                roles.qt.push_back(i);
            continue;
        }
        // Its value, unless that may be a link: then the option goes unheard rather than
        // take the link for, say, a window title.
        if (i + 1 < arguments.size() && !mayBeLink(arguments[i + 1])) {
            roles.qt.push_back(i);
            roles.qt.push_back(++i);
        }
    }
    return roles;
}

} // namespace

std::vector<std::size_t> linkArgumentPositions(std::span<const std::string_view> arguments) {
    return argumentRoles(arguments).links;
}

std::vector<std::size_t> qtArgumentPositions(std::span<const std::string_view> arguments) {
    return argumentRoles(arguments).qt;
}

} // namespace corvane::handoff
