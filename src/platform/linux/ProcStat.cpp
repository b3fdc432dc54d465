#include "platform/linux/ProcStat.h"

#include <QByteArray>
#include <QFile>
#include <QList>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

std::optional<ProcStat> ProcStat::read(qint64 pid) {
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(pid, file.readAll());
}

std::optional<ProcStat> ProcStat::parse(qint64 pid, const QByteArray& line) {
    // "pid (command) state ppid …": the command may hold spaces and parentheses, so the
    // fields start after the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 > line.size())
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state, ppid, …; starttime is field 22 overall, the 20th here.
    if (fields.size() < 20)
        return std::nullopt;
    bool parentOk = false;
    bool startOk = false;
    const qint64 parent = fields[1].toLongLong(&parentOk);
    const quint64 start = fields[19].toULongLong(&startOk);
    if (!parentOk || !startOk)
        return std::nullopt;
    return ProcStat{pid, parent, start};
}

} // namespace corvane::linux_desktop
