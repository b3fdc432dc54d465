#pragma once

namespace corvane {

// What stands behind the profile the prompt suggests, as the prompt tells it.
// The account is the link's own (kit/AccountHint), that of the suggested profile.
enum class SuggestionReason { rule, account, windowTitle, earlierChoice };

} // namespace corvane
