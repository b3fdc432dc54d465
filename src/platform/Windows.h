#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The window of an application that a link most likely came from: its focused window, else
// its frontmost one on screen.
struct FrontWindow {
    qint64 pid = 0;
    // The application's id as the window reports it (a Wayland app id, a desktop entry id);
    // none when the window doesn't say.
    std::optional<QString> applicationID;
    QString title;  // never empty from frontWindow; activeWindow may give a window without one

    friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};

// Other applications' windows, as far as the desktop lets Corvane see them: whether their
// titles can be read, and the front window of the application that sent a link. An X11
// display, a compositor's own interface or the Mac's Accessibility answer this; calls are
// synchronous, made on the main thread, and never wait on the user.
class Windows {
public:
    virtual ~Windows() = default;

    // Whether other applications' window titles can be read now.
    virtual bool canReadTitles() const = 0;
    // The same, but where the user must allow it (the Mac's Accessibility), asks the system to
    // show its own request.
    virtual bool canReadTitlesAskingUser() = 0;
    // The front window of the application with this process id; none when titles can't be
    // read, the application has no such window, or its title is empty.
    virtual std::optional<FrontWindow> frontWindow(qint64 pid) = 0;
    // The window that has the keyboard focus now, whatever its application: where a link
    // came from when the chain of processes that handed it over names no application (GLib
    // and the sandbox portal start the handler from a process of their own). None when it
    // can't be told.
    virtual std::optional<FrontWindow> activeWindow() = 0;
    // The window a desktop names by its handle, as the sandbox portal passes the window a
    // request came from ("x11:1e00003"); none for a handle of another kind or no such window.
    virtual std::optional<FrontWindow> windowWithHandle(const QString&) { return std::nullopt; }
};

} // namespace corvane
