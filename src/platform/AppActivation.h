#pragma once

#include <QList>

namespace corvane {

// Whether the application shows in the Dock and owns the main menu (regular) or lives in the
// menu bar alone (accessory).
enum class ActivationPolicy { regular, accessory };

// The application's own presence on the desktop.
class AppActivation {
public:
    virtual ~AppActivation() = default;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
};

// Where the desktop has no such switch (Linux: a window with a title shows in the task bar
// by itself), the policy is only remembered.
class RememberedActivation final : public AppActivation {
public:
    ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) override {
        policy_ = policy;
        changes.append(policy);
    }

    // Every change, in order (the simulated Mac's record for tests).
    QList<ActivationPolicy> changes;

private:
    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

} // namespace corvane
