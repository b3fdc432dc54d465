#pragma once

#include "platform/PlatformError.h"

#include <QString>

#include <expected>
#include <optional>

namespace corvane {

// Whether this application starts when the user logs in.
class LoginItem {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    virtual std::expected<void, PlatformError> registerItem() = 0;
    virtual std::expected<void, PlatformError> unregisterItem() = 0;
    // Where the desktop doesn't start what is registered (a compositor that reads only its own
    // configuration), what to do instead, in a sentence; none where registering is enough.
    virtual std::optional<QString> caveat() const { return std::nullopt; }
};

} // namespace corvane
