#pragma once

#include "mac/WindowServer.h"

namespace corvane::sim {

class SimSafari;

// The on-screen list: Safari's visible, not minimized windows, plus any a test adds.
class SimWindowServer final : public WindowServer {
public:
    explicit SimWindowServer(SimSafari& safari) : safari_(safari) {}

    std::optional<QList<OnScreenWindow>> onScreenWindows() override;

    void setAvailable(bool available) { available_ = available; }
    void addWindow(OnScreenWindow window) { extra_.append(window); }

private:
    SimSafari& safari_;
    bool available_ = true;
    QList<OnScreenWindow> extra_;
};

} // namespace corvane::sim
