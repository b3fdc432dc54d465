#pragma once

#include "platform/AppleScriptEngine.h"

namespace corvane::linux_desktop {

// There is no AppleScript on Linux: every script fails, with a message that says so.
class LinuxAppleScript final : public AppleScriptEngine {
public:
    std::expected<std::optional<QString>, AppleScriptError> run(const QString&) override {
        const QString message = QStringLiteral("AppleScript isn’t available on Linux.");
        return std::unexpected(AppleScriptError{false, std::nullopt, message, message});
    }
};

} // namespace corvane::linux_desktop
