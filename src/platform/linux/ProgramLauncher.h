#pragma once

#include <QStringList>

#include <sys/types.h>

#include <expected>

namespace corvane::linux_desktop {

// Starts a program the way a desktop starts an application: in a session of its own, with
// default signal handling and the given environment, and left running when Corvane quits.
// posix_spawn starts it without copying this process (a fork would copy the page tables of
// every library and the settings in memory, at each link), and the child is reaped when it
// ends, through a pidfd watched by the event loop, so none is left a zombie.
class ProgramLauncher {
public:
    // The started process, or the errno of why it could not be started.
    static std::expected<pid_t, int> start(const QString& program, const QStringList& arguments,
                                           const QStringList& environment);
};

} // namespace corvane::linux_desktop
