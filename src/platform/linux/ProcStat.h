#pragma once

#include <QtGlobal>

#include <optional>

namespace corvane::linux_desktop {

// The fields of /proc/<pid>/stat that Corvane reads.
struct ProcStat {
    qint64 pid = 0;
    qint64 parent = 0;
    quint64 startTime = 0;  // clock ticks after boot

    // None when the process is gone or the file can't be read as a stat line.
    static std::optional<ProcStat> read(qint64 pid);
    // The fields of one stat line; the command name in parentheses may hold anything.
    static std::optional<ProcStat> parse(qint64 pid, const QByteArray& line);
};

} // namespace corvane::linux_desktop
