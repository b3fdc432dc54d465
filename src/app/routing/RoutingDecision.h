#pragma once

#include "app/routing/LinkRequest.h"
#include "kit/BrowserProfile.h"
#include "kit/Pin.h"

#include <optional>
#include <variant>

namespace corvane {

class Store;

// No profile is known at all: the link goes to a browser without one.
struct OpenWithoutProfile {
    friend bool operator==(const OpenWithoutProfile&, const OpenWithoutProfile&) = default;
};
// A rule says where: opened at once.
struct OpenByRule {
    BrowserProfile profile;
    bool newWindow = false;
    Pin pin; // the rule that answered
    bool privateWindow = false; // the rule is marked private

    friend bool operator==(const OpenByRule&, const OpenByRule&) = default;
};
// No rule answers (or the user asked to choose): the prompt asks.
struct AskInPrompt {
    friend bool operator==(const AskInPrompt&, const AskInPrompt&) = default;
};

using RoutingDecision = std::variant<OpenWithoutProfile, OpenByRule, AskInPrompt>;

// Where a link goes, from what the Store knows (its profiles and rules) alone.
RoutingDecision decide(const LinkRequest& request, const Store& store);

} // namespace corvane
