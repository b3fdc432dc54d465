#pragma once

#include "platform/Accessibility.h"

namespace corvane::linux_desktop {

class X11Session;

// Window titles through the X window manager (EWMH). "Trusted" means a display is reachable;
// applications expose only their windows (focused, main, all) and window titles; menus are
// not reachable this way, so reading or pressing them fails.
class X11Accessibility final : public Accessibility {
public:
    explicit X11Accessibility(X11Session& x11) : x11_(x11) {}

    bool isTrusted() const override;
    bool isTrustedWithPrompt() override { return isTrusted(); }
    AXElement applicationElement(qint64 pid) override;
    std::expected<AXValue, AXError> copyAttribute(const AXElement& element,
                                                  const QString& attribute) override;
    std::expected<void, AXError> performAction(const AXElement& element,
                                               const QString& action) override;

private:
    X11Session& x11_;
};

} // namespace corvane::linux_desktop
