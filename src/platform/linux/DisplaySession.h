#pragma once

#include "platform/WindowActivation.h"
#include "platform/Windows.h"

#include <QtCore/qnamespace.h>

#include <memory>
#include <optional>

namespace corvane::linux_desktop {

// What the display server lets Corvane see and do: other applications' windows and their
// titles, raising a window, the keyboard layout. Picked once at start.
class DisplaySession {
public:
    virtual ~DisplaySession() = default;

    virtual Windows& windows() = 0;
    // How Corvane's own windows take the focus and hand it to a browser.
    virtual WindowActivation& activation() { return plainActivation_; }
    // Brings one of the process's windows to the front; false when it has none or can't.
    virtual bool activate(qint64 pid) = 0;
    // Whether the active keyboard layout types Latin letters; none when the session can't tell.
    virtual std::optional<bool> layoutIsLatin() const = 0;
    // Whether windows with transparent parts are composited over what lies behind them.
    virtual bool windowsCanBeTranslucent() const = 0;
    // The window manager's own name; none where the session can't tell.
    virtual std::optional<QString> windowManagerName() const { return std::nullopt; }
    // Whether titles are read through Corvane's GNOME Shell extension, which the user turns on.
    virtual bool readsTitlesThroughShellExtension() const { return false; }
    // Whether an X11 tray that takes embedded icons runs (Qt's tray where no StatusNotifier
    // host is registered); none on Wayland, where Qt has no such tray.
    virtual std::optional<bool> hasXEmbedTray() const { return std::nullopt; }
    // The modifier keys held now where the compositor tells them while another app has the
    // focus (GNOME Shell, through Corvane's extension): asked without waiting, then collected;
    // none where it can't tell. X11 and XWayland are asked through Qt's own connection instead.
    virtual void askHeldModifiers() const {}
    virtual std::optional<Qt::KeyboardModifiers> heldModifiers() const { return std::nullopt; }
    // Whether the modifier keys held over a click in another app can be read at all.
    virtual bool readsHeldModifiers() const { return true; }

    // A Wayland session's compositor (with XWayland beside it), else X11 when a display
    // answers, else a session that reads no window titles and never blocks.
    static std::unique_ptr<DisplaySession> open();

private:
    WindowActivation plainActivation_;
};

// The session without X access: no window titles, no raising; modifiers, keys and the layout
// come from Qt alone.
class TitlelessSession final : public DisplaySession {
public:
    Windows& windows() override { return windows_; }
    bool activate(qint64) override { return false; }
    std::optional<bool> layoutIsLatin() const override { return std::nullopt; }
    bool windowsCanBeTranslucent() const override;

private:
    class NoTitles final : public Windows {
    public:
        bool canReadTitles() const override { return false; }
        bool canReadTitlesAskingUser() override { return false; }
        std::optional<FrontWindow> frontWindow(qint64) override { return std::nullopt; }
        std::optional<FrontWindow> activeWindow() override { return std::nullopt; }
    };

    NoTitles windows_;
};

} // namespace corvane::linux_desktop
