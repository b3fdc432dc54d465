#pragma once

#include "platform/linux/DisplaySession.h"
#include "platform/linux/x11/X11Session.h"
#include "platform/linux/x11/X11Windows.h"

namespace corvane::linux_desktop {

// An X11 display (or XWayland): window titles through EWMH, the layout through XKB, the
// compositor through its selection.
class X11DisplaySession final : public DisplaySession {
public:
    // None when no X display answers.
    static std::unique_ptr<X11DisplaySession> connect();

    Windows& windows() override { return windows_; }
    bool activate(qint64 pid) override;
    std::optional<bool> layoutIsLatin() const override;
    bool windowsCanBeTranslucent() const override;
    std::optional<bool> hasXEmbedTray() const override { return x11_->hasSystemTray(); }
    std::optional<QString> windowManagerName() const override;

private:
    explicit X11DisplaySession(std::unique_ptr<X11Session> x11);

    std::unique_ptr<X11Session> x11_;
    X11Windows windows_;
};

} // namespace corvane::linux_desktop
