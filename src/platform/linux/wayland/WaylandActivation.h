#pragma once

#include "platform/WindowActivation.h"

#include <memory>

namespace corvane::linux_desktop {

class XdgActivation;

// Activation on a Wayland compositor (xdg-activation-v1): a window takes the focus with the
// token its link came with, and a browser started from the prompt gets a fresh token asked
// for from the prompt, which the user's key has just answered. Made only where Qt speaks
// Wayland (the session loads this plug-in then); elsewhere windows come forward as they always do.
class WaylandActivation final : public WindowActivation {
public:
    WaylandActivation();
    ~WaylandActivation() override;

    void activate(QWindow& window, const QString& token) override;
    void requestToken(QWindow& window, std::function<void(QString)> done) override;

    // How long a token is waited for before the browser starts without one.
    static constexpr int tokenTimeoutMs = 500;

private:
    std::unique_ptr<XdgActivation> extension_;
};

} // namespace corvane::linux_desktop

// The plug-in's one entry: a WaylandActivation, owned by the caller.
extern "C" corvane::WindowActivation* corvane_make_wayland_activation();
