#pragma once

#include "handoff/HandoffMessage.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace corvane::handoff {

// Hands links to the running Corvane over its socket (see HandoffMessage.h for the format) and
// waits until it has taken them. Plain C++ and libc, so that the process the desktop starts for
// each link costs next to nothing.

struct HandoffRequest {
    std::vector<std::string> links;        // none: the running instance is asked to come forward
    std::string activationToken;           // the desktop's, for bringing a window forward
    std::vector<std::int64_t> senderChain; // the sender's parent, its parent, …
    bool askNext = false;                  // with no links: the next link gets the prompt
};

enum class HandoffOutcome {
    Delivered,  // the instance took every message (see tooLong for links that were not sent)
    NoInstance, // nobody listens: nothing was sent, the caller should become the instance
    Failed,     // an instance was reached but did not confirm the links, or is not ours
};

struct HandoffResult {
    HandoffOutcome outcome = HandoffOutcome::Failed;
    // Positions (from 0, in the request's links) of links too long for any message, never sent.
    std::vector<std::size_t> tooLong;
    std::string error; // why, when Failed
};

struct HandoffOptions {
    uid_t peerUid = ::getuid(); // the only user whose listener is told anything
    // How long each step may block: a running instance that accepted the connection is waited
    // for, since sending again could open the links twice.
    std::chrono::milliseconds timeout{60'000};
};

// The request's links grouped into messages that each fit `maxBody`, in order, as positions;
// a link that can't fit even alone goes to `tooLong`. No links at all make one empty message.
struct MessagePlan {
    std::vector<std::vector<std::size_t>> messages;
    std::vector<std::size_t> tooLong;
};
MessagePlan planMessages(const HandoffRequest& request, std::size_t maxBody = maxBodyBytes);

// A token or chain too long for the format is left out rather than costing the links.
HandoffResult handOff(const std::string& socketPath, const HandoffRequest& request,
                      const HandoffOptions& options = {});

// Hands `settings` (as exported) to the running Corvane for `corvane --import-settings`, and
// waits for its answer: Delivered when it did what `step` asks (`answerText` is then the list of
// changes for a preview); NoInstance when nobody listens; Failed with the instance's reason when
// it refused, or with an empty error when it closed the connection unanswered (an instance from
// before settings were handed over).
HandoffResult handSettings(const std::string& socketPath, ImportStep step, bool replace, std::string_view settings,
                           std::string& answerText, const HandoffOptions& options = {});

// The request for this process's own links: the token from XDG_ACTIVATION_TOKEN, else
// DESKTOP_STARTUP_ID, and the chain of processes that started it.
HandoffRequest requestFromThisProcess(std::vector<std::string> links);

// Tells on stderr what went wrong, naming a refused link by its position only (links may carry
// secrets); the process's exit status: 0 when every link was handed over.
int reportHandoff(const HandoffResult& result, std::size_t linkCount);

} // namespace corvane::handoff
