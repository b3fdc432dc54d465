#include "sim/SimAppleScript.h"

#include "sim/SimSafari.h"

namespace corvane::sim {

std::expected<std::optional<QString>, AppleScriptError> SimAppleScript::run(const QString& source) {
    runs_.append(source);
    return safari_.runScript(source);
}

} // namespace corvane::sim
