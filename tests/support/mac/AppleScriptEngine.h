#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace corvane {

// Why a script did not run: the engine's error number and message when it gave them, and a
// description of the whole error report for when it gave neither.
struct AppleScriptError {
    // The engine refused the source text before running it.
    bool sourceRejected = false;
    std::optional<qint64> number;
    std::optional<QString> message;
    QString description;

    friend bool operator==(const AppleScriptError&, const AppleScriptError&) = default;
};

// Compiles and runs AppleScript source text. The result is the text value of the script's
// result, or none when the result has no text value.
class AppleScriptEngine {
public:
    virtual ~AppleScriptEngine() = default;

    // Synchronous: blocks until the target application has answered.
    virtual std::expected<std::optional<QString>, AppleScriptError> run(const QString& source) = 0;
};

} // namespace corvane
