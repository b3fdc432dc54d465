#pragma once

#include <QList>

namespace corvane::sim {

// Whether the application shows in the Dock and owns the main menu (regular) or lives in the
// menu bar alone (accessory).
enum class ActivationPolicy { regular, accessory };

// The Dock presence, remembered with every change in order.
class SimActivation final {
public:
    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) {
        policy_ = policy;
        changes.append(policy);
    }

    QList<ActivationPolicy> changes;

private:
    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

} // namespace corvane::sim
