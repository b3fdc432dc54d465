#pragma once

#include "app/routing/LinkRequest.h"

#include <memory>
#include <optional>

namespace corvane {

class BrowserRegistry;
class PromptModel;
class Store;
struct AppPinOffer;

// The prompt's model for a link: the Store's profiles with the details that tell same-named
// ones apart, browser icons where more than one browser is listed, the suggestion, the offer
// of a rule for the source app, and "new window" as the settings and Option say.
std::unique_ptr<PromptModel> makePromptModel(const LinkRequest& request, const Store& store,
                                             const BrowserRegistry& browsers, bool optionHeld);

// The offer of an app rule: when the source app is known and its window title names a profile.
std::optional<AppPinOffer> appPinOffer(const LinkRequest& request, const Store& store);

} // namespace corvane
