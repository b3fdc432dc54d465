#pragma once

#include "platform/Windows.h"

#include <QHash>

#include <functional>

namespace corvane::sim {

// Other applications' windows as a desktop that tells their titles outright (an X11 display, a
// compositor that answers): each process's focused window, as a test sets it. A desktop that
// keeps titles to itself reads none, and there is nothing for the user to grant.
class ScriptedWindows final : public Windows {
public:
    // `frontmost` gives the process whose window has the focus, if any.
    explicit ScriptedWindows(std::function<std::optional<qint64>()> frontmost) : frontmost_(std::move(frontmost)) {}

    bool canReadTitles() const override { return readable_; }
    bool canReadTitlesAskingUser() override {
        ++asks_;
        return readable_;
    }
    std::optional<FrontWindow> frontWindow(qint64 pid) override;
    std::optional<FrontWindow> activeWindow() override;

    // Control side. An empty title is a window without one.
    void setFocusedWindow(qint64 pid, QString title, std::optional<QString> applicationID = std::nullopt) {
        windows_.insert(pid, FrontWindow{pid, std::move(applicationID), std::move(title)});
    }
    void removeWindows(qint64 pid) { windows_.remove(pid); }
    void setTitlesReadable(bool readable) { readable_ = readable; }
    // How often the desktop was asked to let titles be read (GNOME Shell to turn on Corvane's
    // extension).
    int asks() const { return asks_; }

private:
    std::function<std::optional<qint64>()> frontmost_;
    QHash<qint64, FrontWindow> windows_;
    bool readable_ = true;
    int asks_ = 0;
};

} // namespace corvane::sim
