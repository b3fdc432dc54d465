#pragma once

namespace corvane {

// What stands behind the profile the prompt suggests, as the prompt tells it.
enum class SuggestionReason { rule, windowTitle, earlierChoice };

} // namespace corvane
