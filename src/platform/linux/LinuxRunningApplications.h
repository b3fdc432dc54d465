#pragma once

#include "platform/RunningApplications.h"
#include "platform/linux/DesktopEntry.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include <chrono>
#include <future>
#include <memory>

namespace corvane::linux_desktop {

class DisplaySession;

// Running applications from /proc, named by the desktop entry whose program they run. Helper
// processes (a browser's renderers) are folded into the process that started them.
class LinuxRunningApplications final : public RunningApplications {
public:
    explicit LinuxRunningApplications(DisplaySession& session);
    ~LinuxRunningApplications() override;

    QList<RunningApplication> withApplicationID(const QString& applicationID) override;
    std::optional<RunningApplication> withPid(qint64 pid) override;
    bool activate(qint64 pid) override;

    // The desktop entry a process runs: by its executable, its first argument, or the folder
    // of a program installed outside the usual bin folders (/opt/google/chrome/...).
    // `arguments` is the process's command line, read once by the caller.
    std::optional<DesktopEntry> entryFor(qint64 pid, const QStringList& arguments);

    // The desktop entries by the program each runs, as read from their folders: safe on any
    // thread.
    struct EntryIndex {
        QHash<QString, DesktopEntry> byProgram; // program file name → entry
        QHash<QString, DesktopEntry> byFolder;  // private install folder → entry
    };
    static EntryIndex readIndex();
    // The index being read on a thread (from before the Qt application, for a start with a
    // link, whose first look needs it at once): that look takes it rather than reading it.
    void takeIndexReadAhead(std::future<EntryIndex> ahead);

    // How long after a change in the folders of desktop entries the index is read again.
    static constexpr std::chrono::milliseconds reindexDelay{2000};
    static constexpr std::chrono::milliseconds prebuildDelay{1500};

private:
    // Reads every desktop entry into the index; the first look does, and after that only a
    // change in their folders, on the event loop's time, never a link's.
    void buildIndex();
    void watchEntryFolders();
    RunningApplication snapshot(qint64 pid, const DesktopEntry& entry) const;

    DisplaySession& session_;
    EntryIndex index_;
    std::future<EntryIndex> ahead_;
    bool indexed_ = false;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::unique_ptr<QTimer> reindex_;
};

} // namespace corvane::linux_desktop
