#pragma once

#include "platform/linux/DisplaySession.h"
#include "platform/linux/x11/X11Accessibility.h"
#include "platform/linux/x11/X11Session.h"
#include "platform/linux/x11/X11WindowServer.h"

namespace corvane::linux_desktop {

// An X11 display (or XWayland): window titles and the window list through EWMH, the layout
// through XKB, the compositor through its selection.
class X11DisplaySession final : public DisplaySession {
public:
    // None when no X display answers.
    static std::unique_ptr<X11DisplaySession> connect();

    Accessibility& accessibility() override { return accessibility_; }
    WindowServer& windowServer() override { return windowServer_; }
    bool activate(qint64 pid) override;
    std::optional<bool> layoutIsLatin() const override;
    bool windowsCanBeTranslucent() const override;

private:
    explicit X11DisplaySession(std::unique_ptr<X11Session> x11);

    std::unique_ptr<X11Session> x11_;
    X11Accessibility accessibility_;
    X11WindowServer windowServer_;
};

} // namespace corvane::linux_desktop
