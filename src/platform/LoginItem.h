#pragma once

#include "platform/PlatformError.h"

#include <expected>

namespace corvane {

// Whether this application starts when the user logs in.
class LoginItem {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    virtual std::expected<void, PlatformError> registerItem() = 0;
    virtual std::expected<void, PlatformError> unregisterItem() = 0;
};

} // namespace corvane
