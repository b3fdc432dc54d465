#include "handoff/LinkSocketPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::handoff {

namespace {

constexpr const char* socketName = "/corvane-links";

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The runtime folder the XDG rules promise: ours, and closed to everyone else.
bool usableRuntimeFolder(const char* path, uid_t uid) {
    struct stat info {};
    return isAbsolute(path) && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == uid && (info.st_mode & 077) == 0;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// A refused folder of our own stops every hand-off until someone acts: the problem, then why
// that folder is used at all and what puts things right.
std::string withRecovery(const std::string& problem, const std::string& folder,
                         const SocketEnvironment& environment) {
    const std::string runtime =
        environment.runtimeDir == nullptr || *environment.runtimeDir == '\0'
            ? "XDG_RUNTIME_DIR is not set"
            : "XDG_RUNTIME_DIR (" + std::string(environment.runtimeDir) + ") is not a private folder of yours";
    return problem + ". " + runtime + ", so links go through " + folder + ": remove " + folder +
           " (an administrator can, where another user made it), or set XDG_RUNTIME_DIR to a folder of "
           "yours with mode 0700";
}

} // namespace

SocketEnvironment SocketEnvironment::current() {
    return {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), ::getuid()};
}

std::expected<void, std::string> checkPrivateFolder(const std::string& path, uid_t uid) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::unexpected(path + " can't be read: " + std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return std::unexpected(path + " is a symbolic link, not a private folder");
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(path + " is not a folder");
    if (info.st_uid != uid)
        return std::unexpected(path + " belongs to another user (uid " +
                               std::to_string(info.st_uid) + ")");
    if ((info.st_mode & 07777) != 0700)
        return std::unexpected(path + " is not private (mode " + octal(info.st_mode) +
                               ", not 0700)");
    return {};
}

std::expected<std::string, std::string> linkSocketPath(FolderUse use,
                                                       const SocketEnvironment& environment) {
    if (usableRuntimeFolder(environment.runtimeDir, environment.uid))
        return withoutTrailingSlashes(environment.runtimeDir) + socketName;

    const std::string temp =
        isAbsolute(environment.tempDir) ? withoutTrailingSlashes(environment.tempDir) : "/tmp";
    const std::string folder =
        (temp == "/" ? std::string() : temp) + "/corvane-" + std::to_string(environment.uid);
    if (use == FolderUse::Create) {
        if (::mkdir(folder.c_str(), 0700) == 0) {
            // Made just now; a strict umask may have taken our own bits away.
            if (::chmod(folder.c_str(), 0700) != 0)
                return std::unexpected(
                    withRecovery(folder + " can't be made private: " + std::strerror(errno), folder, environment));
        } else if (errno != EEXIST) {
            return std::unexpected(withRecovery(folder + " can't be made: " + std::strerror(errno), folder, environment));
        }
    } else {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 && errno == ENOENT)
            return folder + socketName; // nobody has listened here yet
    }
    if (auto checked = checkPrivateFolder(folder, environment.uid); !checked)
        return std::unexpected(withRecovery(checked.error(), folder, environment));
    return folder + socketName;
}

std::optional<sockaddr_un> socketAddress(std::string_view path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) // room for the closing NUL
        return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

} // namespace corvane::handoff
