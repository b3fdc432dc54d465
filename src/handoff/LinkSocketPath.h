#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

namespace corvane::handoff {

// Where the running Corvane listens for links: "corvane-links" in the user's runtime folder.
// The hand-off client and the instance both call this, so they always agree.
//
// $XDG_RUNTIME_DIR counts when it is an absolute path to a folder of this user that nobody else
// may enter. Otherwise the folder is "corvane-<uid>" in the temporary folder ($TMPDIR when
// absolute, else /tmp): anyone can make names there, so that folder must be one we made — a real
// folder (not a symbolic link), owned by this user, mode exactly 0700 — or it is refused, since
// a folder planted by another user would receive the links and their secrets.

enum class FolderUse {
    Find,   // the client: a missing folder is fine (nobody listens), it is not made
    Create, // the instance: a missing folder is made, private
};

struct SocketEnvironment {
    const char* runtimeDir = nullptr; // $XDG_RUNTIME_DIR
    const char* tempDir = nullptr;    // $TMPDIR
    uid_t uid = 0;

    static SocketEnvironment current();
};

// The socket's path, or why there is no safe one (sentences naming the folder and what to do,
// the last without its full stop).
std::expected<std::string, std::string>
linkSocketPath(FolderUse use, const SocketEnvironment& environment = SocketEnvironment::current());

// The address of the socket at `path`; none when the path is too long for one.
std::optional<sockaddr_un> socketAddress(std::string_view path);

// Whether `path` is a real folder (no link followed) of `uid` with mode exactly 0700.
std::expected<void, std::string> checkPrivateFolder(const std::string& path, uid_t uid);

} // namespace corvane::handoff
