#pragma once

#include "platform/Windows.h"

namespace corvane::sim {

class SimAccessibility;

// Window titles as the Mac gives them: through Accessibility, the focused window of the
// application, else its main window.
class SimWindows final : public Windows {
public:
    explicit SimWindows(SimAccessibility& accessibility) : accessibility_(accessibility) {}

    bool canReadTitles() const override;
    bool canReadTitlesAskingUser() override;
    std::optional<FrontWindow> frontWindow(qint64 pid) override;

private:
    SimAccessibility& accessibility_;
};

} // namespace corvane::sim
