#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::handoff {

// The processes that led to a link: a pid, then its parent, and so on, read from
// /proc/<pid>/stat. The receiver looks among them for the application the user clicked in.

// The parent pid in one /proc/<pid>/stat line. The command name in parentheses may hold
// anything, spaces and ")" included, so the fields are read after the last ")".
std::optional<std::int64_t> parentInStatLine(std::string_view line);

// `pid`, then its parents, at most `depth` of them; stops before pid 1 (init), at a process
// that is gone, and at a loop.
std::vector<std::int64_t> processChain(std::int64_t pid, int depth = 12);

} // namespace corvane::handoff
