#pragma once

#include "kit/BrowserProfile.h"
#include "kit/Pin.h"
#include "kit/Url.h"
#include "platform/RunningApplications.h"

#include <chrono>
#include <optional>

namespace corvane {

// One incoming link, with what was known about where it came from when it arrived.
struct LinkRequest {
    Url url;
    std::optional<RunningApplication> source;
    std::optional<QString> sourceWindowTitle;
    bool forcePrompt = false; // Option was held: skip the rules
    // The desktop's token for bringing the browser's window to the front; empty when none.
    QString activationToken = {};
    // The link as it came, where it came wrapped in a redirector (`url` is the one it carried)
    // or with tracking parameters (`url` is without them), and the redirectors' hosts.
    std::optional<Url> cameAs = {};
    QStringList redirectors = {};
    bool trackersRemoved = false;
    // The link that opens where it is not `url`: a wrapped link opens as it came, so that the
    // redirector still checks it at the click, unless the user chose to skip that.
    std::optional<Url> opens = {};
    // Its entry in the link journal, marked done once the link is handled; none when the link
    // is not journaled.
    std::optional<quint64> journalEntry = {};
    // The rule that opened it, when the user chose again for it: forgotten only once a new
    // choice is made, so closing the prompt leaves the rule as it was.
    std::optional<Pin> replacesRule = {};

    // The link the browser is given; rules, suggestions and choices go by `url`.
    const Url& linkToOpen() const { return opens ? *opens : url; }

    std::optional<QString> sourceApplicationID() const {
        return source ? source->applicationID : std::nullopt;
    }
};

// The link handled last, which the status menu offers to choose again: opened, or left when
// its prompt closed without a choice (a stray click must not lose a one-time link).
struct LastLink {
    LinkRequest request;
    // None when the prompt closed without a choice (but for a rule's link chosen again: the
    // rule's profile, the rule being kept).
    std::optional<BrowserProfile> profile;
    std::optional<Pin> pin; // the rule that opened it; none when chosen in the prompt
    std::chrono::nanoseconds openedAt{0}; // on the clock that keeps counting in sleep
};

// The get-URL request as the system delivers it: the link text, the sending process and the
// desktop's activation token that came with it.
struct GetURLEvent {
    std::optional<QString> url;
    std::optional<qint64> senderPid;
    QString activationToken = {};
    std::optional<quint64> journalEntry = {}; // where the link journal keeps it, if it does
    // The sender's application where the event's maker looked it up already; else it is
    // looked up by `senderPid`.
    std::optional<RunningApplication> sender = {};
};

} // namespace corvane
