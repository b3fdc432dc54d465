#pragma once

#include "platform/Accessibility.h"
#include "platform/WindowServer.h"

#include <memory>
#include <optional>

namespace corvane::linux_desktop {

// What the display server lets Corvane see and do: other applications' window titles, the
// window list, raising a window, the keyboard layout. Picked once at start.
class DisplaySession {
public:
    virtual ~DisplaySession() = default;

    virtual Accessibility& accessibility() = 0;
    virtual WindowServer& windowServer() = 0;
    // Brings one of the process's windows to the front; false when it has none or can't.
    virtual bool activate(qint64 pid) = 0;
    // Whether the active keyboard layout types Latin letters; none when the session can't tell.
    virtual std::optional<bool> layoutIsLatin() const = 0;
    // Whether windows with transparent parts are composited over what lies behind them.
    virtual bool windowsCanBeTranslucent() const = 0;

    // X11 when a display answers; otherwise (Wayland without X access, or no display at all)
    // a session that reads no window titles and never blocks.
    static std::unique_ptr<DisplaySession> open();
};

// The session without X access: no window titles (Accessibility is not trusted), no window
// list, no raising; modifiers, keys and the layout come from Qt alone.
class TitlelessSession final : public DisplaySession {
public:
    Accessibility& accessibility() override { return accessibility_; }
    WindowServer& windowServer() override { return windowServer_; }
    bool activate(qint64) override { return false; }
    std::optional<bool> layoutIsLatin() const override { return std::nullopt; }
    bool windowsCanBeTranslucent() const override;

private:
    class NoAccessibility final : public Accessibility {
    public:
        bool isTrusted() const override { return false; }
        bool isTrustedWithPrompt() override { return false; }
        AXElement applicationElement(qint64 pid) override { return AXElement(quint64(pid)); }
        std::expected<AXValue, AXError> copyAttribute(const AXElement&, const QString&) override {
            return std::unexpected(AXError::apiDisabled);
        }
        std::expected<void, AXError> performAction(const AXElement&, const QString&) override {
            return std::unexpected(AXError::apiDisabled);
        }
    };
    class NoWindows final : public WindowServer {
    public:
        std::optional<QList<OnScreenWindow>> onScreenWindows() override { return std::nullopt; }
    };

    NoAccessibility accessibility_;
    NoWindows windowServer_;
};

} // namespace corvane::linux_desktop
