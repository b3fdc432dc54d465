#pragma once

#include "platform/linux/DisplaySession.h"
#include "platform/linux/wayland/GnomeShellKeys.h"

#include <QProcessEnvironment>

#include <memory>

namespace corvane::linux_desktop {

class X11DisplaySession;

// Which compositor a Wayland session runs, as far as its reading of windows goes.
enum class Compositor { none, sway, hyprland, kwin, gnomeShell };

// Known from the session's environment: the compositors' own sockets first, then what the
// desktop says it is.
Compositor compositorOf(const QProcessEnvironment& environment);

// A Wayland session: other windows as the compositor tells them (each has its own way), and
// XWayland's windows through X11 where the compositor has no answer.
class WaylandDisplaySession final : public DisplaySession {
public:
    // None outside a Wayland session.
    static std::unique_ptr<WaylandDisplaySession> connect(const QProcessEnvironment& environment);
    ~WaylandDisplaySession() override;

    Windows& windows() override { return windows_; }
    WindowActivation& activation() override;
    bool activate(qint64 pid) override;
    std::optional<bool> layoutIsLatin() const override;
    bool windowsCanBeTranslucent() const override { return true; }
    std::optional<QString> windowManagerName() const override;
    bool readsTitlesThroughShellExtension() const override { return compositor_ == Compositor::gnomeShell; }
    void askHeldModifiers() const override;
    std::optional<Qt::KeyboardModifiers> heldModifiers() const override;
    // Only GNOME Shell tells (through Corvane's extension); Sway, KWin and Hyprland tell no client.
    bool readsHeldModifiers() const override { return gnomeKeys_ != nullptr; }

    // The compositor's own reading of windows; none where it has none Corvane speaks.
    static std::unique_ptr<Windows> compositorWindows(Compositor compositor,
                                                      const QProcessEnvironment& environment);

private:
    // The compositor's answer, else XWayland's.
    class LayeredWindows final : public Windows {
    public:
        LayeredWindows(Windows* compositor, Windows* xwayland) : compositor_(compositor), xwayland_(xwayland) {}
        bool canReadTitles() const override;
        bool canReadTitlesAskingUser() override;
        std::optional<FrontWindow> frontWindow(qint64 pid) override;
        std::optional<FrontWindow> activeWindow() override;
        std::optional<FrontWindow> windowWithHandle(const QString& handle) override;

    private:
        Windows* compositor_;
        Windows* xwayland_;
    };

    WaylandDisplaySession(Compositor compositor, std::unique_ptr<Windows> windows,
                          std::unique_ptr<X11DisplaySession> xwayland);

    Compositor compositor_;
    std::unique_ptr<Windows> compositorWindows_;
    std::unique_ptr<X11DisplaySession> xwayland_;
    LayeredWindows windows_;
    // GNOME Shell's word on the modifier keys held; none on other compositors.
    std::unique_ptr<GnomeShellKeys> gnomeKeys_;
    std::unique_ptr<WindowActivation> activation_;
};

} // namespace corvane::linux_desktop
