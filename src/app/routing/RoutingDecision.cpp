#include "app/routing/RoutingDecision.h"

#include "kit/Store.h"

namespace corvane {

RoutingDecision decide(const LinkRequest& request, const Store& store) {
    if (store.profiles().isEmpty())
        return OpenWithoutProfile{};
    if (request.forcePrompt)
        return AskInPrompt{};
    const auto rule =
        store.pinnedChoice(request.url, request.sourceApplicationID(), request.sourceWindowTitle);
    if (!rule)
        return AskInPrompt{};
    return OpenByRule{rule->profile, store.defaultNewWindow(), rule->pin, rule->privateWindow};
}

} // namespace corvane
