#include "scripted/ScriptedWindows.h"

namespace corvane::sim {

std::optional<FrontWindow> ScriptedWindows::frontWindow(qint64 pid) {
    const auto it = windows_.constFind(pid);
    if (!readable_ || it == windows_.constEnd() || it->title.isEmpty())
        return std::nullopt;
    return *it;
}

std::optional<FrontWindow> ScriptedWindows::activeWindow() {
    const auto pid = frontmost_ ? frontmost_() : std::nullopt;
    if (!pid || !readable_)
        return std::nullopt;
    if (auto front = frontWindow(*pid))
        return front;
    return FrontWindow{*pid, std::nullopt, QString()};
}

} // namespace corvane::sim
