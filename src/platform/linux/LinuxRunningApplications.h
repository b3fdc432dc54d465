#pragma once

#include "platform/RunningApplications.h"
#include "platform/linux/DesktopEntry.h"

#include <QHash>

#include <chrono>

namespace corvane::linux_desktop {

class DisplaySession;

// Running applications from /proc, named by the desktop entry whose program they run. Helper
// processes (a browser's renderers) are folded into the process that started them.
class LinuxRunningApplications final : public RunningApplications {
public:
    explicit LinuxRunningApplications(DisplaySession& session) : session_(session) {}

    QList<RunningApplication> withApplicationID(const QString& applicationID) override;
    std::optional<RunningApplication> withPid(qint64 pid) override;
    bool activate(qint64 pid) override;

    // The desktop entry a process runs: by its executable, its first argument, or the folder
    // of a program installed outside the usual bin folders (/opt/google/chrome/...).
    // `arguments` is the process's command line, read once by the caller.
    std::optional<DesktopEntry> entryFor(qint64 pid, const QStringList& arguments);

private:
    void refreshIndex();
    RunningApplication snapshot(qint64 pid, const DesktopEntry& entry) const;

    DisplaySession& session_;
    QHash<QString, DesktopEntry> byProgram_;  // program file name → entry
    QHash<QString, DesktopEntry> byFolder_;   // private install folder → entry
    std::chrono::steady_clock::time_point indexedAt_{};
};

} // namespace corvane::linux_desktop
