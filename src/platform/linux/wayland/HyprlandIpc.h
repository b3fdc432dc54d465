#pragma once

#include "platform/linux/wayland/WindowTracker.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Hyprland's IPC as bytes, without the sockets: the event lines of .socket2.sock and the JSON
// answers of its request socket. HyprlandWindows reads its sockets through these.
namespace corvane::linux_desktop::hyprland {

// A line without end past this is no event.
inline constexpr qsizetype maxEventLine = 64 * 1024;

struct Event {
    enum class Kind {
        activeChanged, // the focus or the active window's title: ask j/activewindow
        windowOpened,  // ask j/clients
        windowClosed,
    };
    Kind kind;
    QString window; // the window's address without "0x", for a closed one

    friend bool operator==(const Event&, const Event&) = default;
};

// Takes the whole lines off the front of `bytes` and gives the events among them that matter
// here, leaving a line still arriving (unless it is already past maxEventLine).
QList<Event> takeEvents(QByteArray& bytes);

// The windows that j/clients lists; the one j/activewindow gives.
QList<WindowTracker::Report> clients(const QByteArray& reply);
std::optional<WindowTracker::Report> activeWindow(const QByteArray& reply);

} // namespace corvane::linux_desktop::hyprland
