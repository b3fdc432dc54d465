// corvane: what the desktop runs for each link. It hands the links to the running Corvane and
// exits; when none runs, it becomes Corvane by starting the application in its own place.
// Plain C++ and libc: no Qt to load for a process that lives a few milliseconds.
#include "handoff/HandoffClient.h"
#include "handoff/LinkArguments.h"
#include "handoff/LinkSocketPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

using namespace corvane::handoff;

namespace {

// The application: beside this program (as in the build tree), else where it is installed
// relative to it.
std::string applicationPath() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || std::size_t(length) >= sizeof self)
        return {};
    std::string folder(self, std::size_t(length));
    folder.erase(folder.rfind('/') + 1);
    for (const char* relative : {"corvane-app", CORVANE_APP_FROM_CLIENT}) {
        const std::string candidate = folder + relative;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Asked for help or the version in a terminal: answered here, with nothing handed over or
// started. Options end at "--", as links do.
const char* const usage =
    "Usage: corvane [LINK...]\n"
    "       corvane --ask-next\n"
    "       corvane --export-settings FILE\n"
    "       corvane --import-settings FILE [--replace] [--yes]\n"
    "Opens each link in the right browser profile: hands the links to the running\n"
    "Corvane, which starts when none runs. Without links, the running Corvane shows\n"
    "its Settings window.\n"
    "\n"
    "  -h, --help                show this help and exit\n"
    "      --version             show the version and exit\n"
    "      --ask-next            the next link to arrive gets the prompt, whatever the\n"
    "                            rules say (for a keyboard shortcut of your desktop)\n"
    "      --export-settings FILE  write the rules, remembered choices and options to\n"
    "                            FILE (\"-\": the standard output)\n"
    "      --import-settings FILE  show what FILE's settings change, ask, and merge them\n"
    "                            in; the running Corvane takes them in at once\n"
    "      --replace             with --import-settings: replace the current settings\n"
    "  -y, --yes                 with --import-settings: don't ask\n";

bool answeredAbout(const std::vector<std::string_view>& arguments) {
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (arguments[i] == "--version") {
            std::printf("corvane %s\n", CORVANE_VERSION);
            return true;
        }
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

// How many characters of a refused argument are shown: enough to tell which one it was, too
// few to carry what it may hold (a token in a query), since a desktop keeps what the handler
// it starts writes in its session log.
constexpr std::size_t shownCharacters = 8;

// Where the text after a scheme and its slashes begins ("https://" tells nothing); 0 when it
// starts with no scheme.
std::size_t afterScheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    const auto schemeCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '-' || c == '.';
    };
    const char first = text.empty() ? '\0' : text.front();
    if (colon == std::string_view::npos || !((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) ||
        !std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon), schemeCharacter))
        return 0;
    std::size_t start = colon + 1;
    while (start < text.size() && (text[start] == '/' || text[start] == '\\'))
        ++start;
    return start;
}

// The start of `text` for a message: a scheme, then the first characters and an ellipsis,
// whole characters only; nothing when that part can't be shown as it is (control characters,
// a terminal's escape sequences among them, or bytes that are no UTF-8).
std::optional<std::string> shownStart(std::string_view text) {
    std::size_t end = afterScheme(text);
    for (std::size_t shown = 0; end < text.size() && shown < shownCharacters; ++shown) {
        do
            ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    }
    const std::string_view start = text.substr(0, end);
    if (start.empty() || hasControlCharacter(start) || percentEncodeInvalidUtf8(start) != start)
        return std::nullopt;
    return std::string(start) + (end < text.size() ? "\u2026" : "");
}

// Named by its place and the start of its text. A host without its scheme gets a hint.
void reportNotALink(std::string_view argument, std::size_t position) {
    const auto start = shownStart(argument);
    if (!start) {
        std::fprintf(stderr, "corvane: argument %zu is not a link; it was not opened.\n", position);
        return;
    }
    std::fprintf(stderr, "corvane: argument %zu (\u201c%s\u201d) is not a link; it was not opened.",
                 position, start->c_str());
    // Not for a file of that name: "index.html" here is a file, not a site.
    if (likelyLink(argument) && ::access(std::string(argument).c_str(), F_OK) != 0)
        std::fprintf(stderr, " Did you mean it with \u201chttps://\u201d before it?");
    std::fprintf(stderr, "\n");
}

// Runs the application in this process's place, with the same arguments; returns only when it
// can't.
int becomeApplication(char** argv) {
    const std::string application = applicationPath();
    if (!application.empty())
        ::execv(application.c_str(), argv);
    std::fprintf(stderr, "corvane: Corvane can't be started: %s.\n",
                 application.empty() ? "corvane-app is not installed beside this program"
                                     : std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    if (answeredAbout(arguments))
        return 0;
    // The settings file is the application's to read and write: it runs the command.
    if (settingsCommand(arguments))
        return becomeApplication(argv);
    // An option given alone (a mistyped "--hepl") is told, not taken for "no links", which
    // would bring Settings forward. Beside links, a program's browser switches ("--new-window")
    // are left out and the links still open: no link is lost to a switch.
    if (const auto option = unknownOption(arguments);
        option && linkArgumentPositions(arguments).empty()) {
        // Its name only: a value given with it may be anything.
        const std::string_view name = option->substr(0, option->find('='));
        const auto shown = shownStart(name);
        std::fprintf(stderr, "corvane: unknown option \u201c%s%s\u201d\n%s",
                     shown ? shown->c_str() : "?", name.size() < option->size() ? "=\u2026" : "",
                     usage);
        return 2;
    }
    const bool askNext = std::find(arguments.begin(), arguments.end(), "--ask-next") != arguments.end();
    if (askNext && !linkArgumentPositions(arguments).empty()) {
        std::fprintf(stderr, "corvane: --ask-next is for the next link to arrive; give it without links\n%s", usage);
        return 2;
    }
    std::vector<std::string> links;
    bool refused = false;
    for (const std::size_t position : linkArgumentPositions(arguments)) {
        // Bytes that are no UTF-8 are encoded as a browser would, never replaced.
        if (mayBeLink(arguments[position])) {
            links.push_back(percentEncodeInvalidUtf8(arguments[position]));
            continue;
        }
        refused = true;
        reportNotALink(arguments[position], position);
    }
    // Nothing left to open: neither the running Corvane nor a new one has anything to do.
    if (refused && links.empty())
        return 1;

    const auto socketPath = linkSocketPath(FolderUse::Find);
    if (!socketPath) {
        std::fprintf(stderr, "corvane: links can't be handed over safely: %s.\n",
                     socketPath.error().c_str());
        return 1;
    }
    const std::size_t linkCount = links.size();
    HandoffRequest request = requestFromThisProcess(std::move(links));
    request.askNext = askNext;
    const HandoffResult result = handOff(*socketPath, request);
    if (result.outcome != HandoffOutcome::NoInstance) {
        const int status = reportHandoff(result, linkCount);
        return refused ? 1 : status;
    }

    // Nobody listens: this process becomes Corvane.
    return becomeApplication(argv);
}
