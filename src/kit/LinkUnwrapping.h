#pragma once

#include "kit/Url.h"

#include <QStringList>

#include <optional>

namespace corvane {

// A link from mail or chat often comes wrapped in a redirector (Outlook's Safe Links, Google's
// /url, Proofpoint's URL Defense…) that carries the real link in its text. Unwrapping reads the
// carried link out of that text, nothing more: nothing is fetched.
struct UnwrappedLink {
    Url link;
    QStringList redirectors; // the hosts unwrapped, outermost first
};

// The link a known redirector carries, unwrapped up to three times (a redirector inside a
// redirector); none when `link` comes from none, or what it carries is not an absolute http
// or https link (then the link stays as it came). Mimecast's links carry only an opaque code
// and stay as they are.
std::optional<UnwrappedLink> unwrapLink(const Url& link);

// Whether the link's host is one of the redirectors above (any path), or Mimecast's: their
// links carry signatures and codes that nothing may touch.
bool isRedirectorHost(const Url& link);

} // namespace corvane
