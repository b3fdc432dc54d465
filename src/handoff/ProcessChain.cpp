#include "handoff/ProcessChain.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::handoff {

namespace {

std::optional<std::int64_t> parentOf(std::int64_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The line is well under 1 KiB, but the name may take up to 64 bytes of it.
    char line[1024];
    ssize_t length;
    do {
        length = ::read(fd, line, sizeof line);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    return parentInStatLine(std::string_view(line, std::size_t(length)));
}

} // namespace

std::optional<std::int64_t> parentInStatLine(std::string_view line) {
    // "pid (name) state ppid …"
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos || close + 3 > line.size() || line[close + 1] != ' ')
        return std::nullopt;
    std::string_view rest = line.substr(close + 2);
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos || space == 0)
        return std::nullopt; // no state field
    rest.remove_prefix(space + 1);
    std::int64_t parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc() || end == rest.data() ||
        (end != rest.data() + rest.size() && *end != ' '))
        return std::nullopt;
    return parent;
}

std::vector<std::int64_t> processChain(std::int64_t pid, int depth) {
    std::vector<std::int64_t> chain;
    while (pid > 1 && int(chain.size()) < depth &&
           std::find(chain.begin(), chain.end(), pid) == chain.end()) {
        chain.push_back(pid);
        const auto parent = parentOf(pid);
        if (!parent)
            break;
        pid = *parent;
    }
    return chain;
}

} // namespace corvane::handoff
