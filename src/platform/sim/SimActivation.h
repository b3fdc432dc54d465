#pragma once

#include "platform/AppActivation.h"

#include <QList>

namespace corvane::sim {

// The Dock presence, remembered with every change in order.
class SimActivation final : public AppActivation {
public:
    ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) override {
        policy_ = policy;
        changes.append(policy);
    }

    QList<ActivationPolicy> changes;

private:
    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

} // namespace corvane::sim
