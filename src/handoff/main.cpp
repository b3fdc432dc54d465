// corvane: what the desktop runs for each link. It hands the links to the running Corvane and
// exits; when none runs, it becomes Corvane by starting the application in its own place.
// Plain C++ and libc: no Qt to load for a process that lives a few milliseconds.
#include "handoff/HandoffClient.h"
#include "handoff/LinkArguments.h"
#include "handoff/LinkSocketPath.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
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
    "Opens each link in the right browser profile: hands the links to the running\n"
    "Corvane, which starts when none runs. Without links, the running Corvane shows\n"
    "its Settings window.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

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

// Named when it can be shown as it is; text with control characters (a terminal's escape
// sequences among them) is named by its place instead. A host without its scheme gets a hint.
void reportNotALink(std::string_view argument, std::size_t position) {
    if (argument.empty() || hasControlCharacter(argument)) {
        std::fprintf(stderr, "corvane: argument %zu is not a link; it was not opened.\n", position);
        return;
    }
    std::fprintf(stderr, "corvane: \u201c%.*s\u201d is not a link; it was not opened.",
                 int(argument.size()), argument.data());
    // Not for a file of that name: "index.html" here is a file, not a site.
    if (const auto link = likelyLink(argument);
        link && ::access(std::string(argument).c_str(), F_OK) != 0)
        std::fprintf(stderr, " Did you mean \u201c%s\u201d?", link->c_str());
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    if (answeredAbout(arguments))
        return 0;
    // An option given alone (a mistyped "--hepl") is told, not taken for "no links", which
    // would bring Settings forward. Beside links, a program's browser switches ("--new-window")
    // are left out and the links still open: no link is lost to a switch.
    if (const auto option = unknownOption(arguments);
        option && linkArgumentPositions(arguments).empty()) {
        std::fprintf(stderr, "corvane: unknown option \u201c%.*s\u201d\n%s", int(option->size()),
                     option->data(), usage);
        return 2;
    }
    std::vector<std::string> links;
    bool refused = false;
    for (const std::size_t position : linkArgumentPositions(arguments)) {
        if (mayBeLink(arguments[position])) {
            links.emplace_back(arguments[position]);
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
    const HandoffResult result = handOff(*socketPath, requestFromThisProcess(std::move(links)));
    if (result.outcome != HandoffOutcome::NoInstance) {
        const int status = reportHandoff(result, linkCount);
        return refused ? 1 : status;
    }

    // Nobody listens: this process becomes Corvane, with the same arguments.
    const std::string application = applicationPath();
    if (!application.empty())
        ::execv(application.c_str(), argv);
    std::fprintf(stderr, "corvane: Corvane can't be started: %s.\n",
                 application.empty() ? "corvane-app is not installed beside this program"
                                     : std::strerror(errno));
    return 1;
}
