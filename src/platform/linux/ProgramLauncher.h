#pragma once

#include <QObject>
#include <QStringList>

#include <sys/types.h>

#include <expected>
#include <memory>
#include <optional>

namespace corvane::linux_desktop {

// A program we started, until it ends: how it ended, once it has. Kept alive by whoever still
// cares; the program is reaped whether anyone does or not.
class StartedProgram final : public QObject {
    Q_OBJECT
public:
    explicit StartedProgram(pid_t pid) : pid_(pid) {}

    pid_t pid() const { return pid_; }
    // The wait status (as waitpid gives it) once the program has ended.
    const std::optional<int>& ending() const { return ending_; }
    void setEnded(int status);

Q_SIGNALS:
    void ended();

private:
    pid_t pid_;
    std::optional<int> ending_;
};

// Starts a program the way a desktop starts an application: in a session of its own, with
// default signal handling and the given environment, and left running when Corvane quits.
// posix_spawn starts it without copying this process (a fork would copy the page tables of
// every library and the settings in memory, at each link), and the child is reaped when it
// ends, through a pidfd watched by the event loop, so none is left a zombie.
class ProgramLauncher {
public:
    // The started process, or the errno of why it could not be started.
    static std::expected<std::shared_ptr<StartedProgram>, int>
    start(const QString& program, const QStringList& arguments, const QStringList& environment);
};

} // namespace corvane::linux_desktop
