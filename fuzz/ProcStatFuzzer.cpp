// /proc/<pid>/stat lines, as the instance reads them (ProcStat) and as the client walks its
// parents (ProcessChain). The whole input is read as a line by both: where both take it, they
// read the same parent. Then the input makes a line the kernel could write: its first 16 bytes
// the parent and the start time, the rest (up to 64 bytes) the command name, which may hold
// anything but a NUL, ")" and spaces included; both read exactly those numbers back.
#include "FuzzSupport.h"

#include "handoff/ProcessChain.h"
#include "platform/linux/ProcStat.h"

#include <cstring>
#include <string_view>

using corvane::fuzz::check;
using corvane::linux_desktop::ProcStat;
namespace handoff = corvane::handoff;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = corvane::fuzz::bytesOf(data, size).toByteArray();
    const auto stat = ProcStat::parse(42, input);
    const auto parent = handoff::parentInStatLine(std::string_view(input.constData(), std::size_t(input.size())));
    if (stat) {
        check(stat->pid == 42);
        if (parent)
            check(stat->parent == *parent);
    }

    if (size < 16)
        return 0;
    qint64 ppid = 0;
    quint64 startTime = 0;
    std::memcpy(&ppid, data, sizeof ppid);
    std::memcpy(&startTime, data + 8, sizeof startTime);
    QByteArray name = input.mid(16, 64);
    name.replace('\0', 'x');
    // As fs/proc/array.c writes it: 52 fields, starttime the 22nd, a newline at the end.
    QByteArray line = "4242 (" + name + ") S " + QByteArray::number(ppid);
    for (int field = 5; field <= 52; ++field)
        line += ' ' + (field == 22 ? QByteArray::number(startTime) : QByteArray::number(field));
    line += '\n';
    const auto made = ProcStat::parse(4242, line);
    check(made && made->pid == 4242 && made->parent == ppid && made->startTime == startTime);
    check(handoff::parentInStatLine(std::string_view(line.constData(), std::size_t(line.size()))) == ppid);
    return 0;
}
