#pragma once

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

} // namespace corvane
