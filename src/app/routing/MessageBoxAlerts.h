#pragma once

#include "app/routing/Alerts.h"

namespace corvane {

// Alerts as Qt message boxes, shown application-modal and awaited without a nested event loop.
class MessageBoxAlerts final : public Alerts {
public:
    QCoro::Task<int> run(Alert alert) override;
};

} // namespace corvane
