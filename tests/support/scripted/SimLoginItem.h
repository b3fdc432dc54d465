#pragma once

#include "platform/LoginItem.h"

#include <optional>

namespace corvane::sim {

class SimLoginItem final : public LoginItem {
public:
    Status status() const override { return status_; }
    std::expected<void, PlatformError> registerItem() override {
        if (error_)
            return std::unexpected(*error_);
        status_ = Status::enabled;
        return {};
    }
    std::expected<void, PlatformError> unregisterItem() override {
        if (error_)
            return std::unexpected(*error_);
        status_ = Status::notRegistered;
        return {};
    }

    std::optional<QString> caveat() const override { return caveat_; }

    void setStatus(Status status) { status_ = status; }
    void setCaveat(std::optional<QString> caveat) { caveat_ = std::move(caveat); }
    // Every change fails with this error (none: changes work).
    void setError(std::optional<PlatformError> error) { error_ = std::move(error); }

private:
    Status status_ = Status::notRegistered;
    std::optional<PlatformError> error_;
    std::optional<QString> caveat_;
};

} // namespace corvane::sim
