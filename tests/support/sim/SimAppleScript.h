#pragma once

#include "mac/AppleScriptEngine.h"

#include <QStringList>

namespace corvane::sim {

class SimSafari;

// The AppleScript engine of the simulated Mac: Safari is the only scriptable application, and
// only the scripts Corvane sends it are understood; other text fails to compile.
class SimAppleScript final : public AppleScriptEngine {
public:
    explicit SimAppleScript(SimSafari& safari) : safari_(safari) {}

    std::expected<std::optional<QString>, AppleScriptError> run(const QString& source) override;

    // Every source run, in order.
    const QStringList& runs() const { return runs_; }

private:
    SimSafari& safari_;
    QStringList runs_;
};

} // namespace corvane::sim
