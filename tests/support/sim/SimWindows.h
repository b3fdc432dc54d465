#pragma once

#include "platform/Windows.h"

#include <functional>

namespace corvane::sim {

class SimAccessibility;

// Window titles as the Mac gives them: through Accessibility, the focused window of the
// application, else its main window.
class SimWindows final : public Windows {
public:
    // `frontmost` gives the process of the frontmost application, if any.
    SimWindows(SimAccessibility& accessibility, std::function<std::optional<qint64>()> frontmost)
        : accessibility_(accessibility), frontmost_(std::move(frontmost)) {}

    bool canReadTitles() const override;
    bool canReadTitlesAskingUser() override;
    std::optional<FrontWindow> frontWindow(qint64 pid) override;
    // The frontmost application's front window.
    std::optional<FrontWindow> activeWindow() override;

private:
    SimAccessibility& accessibility_;
    std::function<std::optional<qint64>()> frontmost_;
};

} // namespace corvane::sim
