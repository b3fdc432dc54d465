#pragma once

#include "kit/Url.h"

#include <optional>

namespace corvane {

// Query parameters that only say who shared a link or which ad it came from (fbclid, gclid…),
// taken off by their exact names, some on their own sites only (YouTube's "si"). Names by
// pattern ("utm_*") are left alone: some downloads and sign-ins check them. A pure text change:
// the rest of the link stays byte for byte, its query in the same order and encoding.

// The link without its tracking parameters; none when it has none, or when it is a
// redirector's (Safe Links, URL Defense…), whose query is signed and must stay whole.
std::optional<Url> withoutTrackingParameters(const Url& link);

} // namespace corvane
