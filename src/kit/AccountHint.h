#pragma once

#include "kit/Url.h"

#include <QString>

#include <optional>

namespace corvane {

// The account a link says it is for, where its site names it in a form known here, as an
// address ("jane@corp.example", lowercased): Google's `authuser=<address>`, Microsoft's
// sign-in `login_hint=<address>`, and `Email=` on Google's account chooser. Nothing is guessed:
// Google's numbered forms (`authuser=1`, `/u/1/`) count the accounts signed in to one browser
// profile, and so name no profile; a parameter on a site not listed here says nothing.
std::optional<QString> accountHint(const Url& url);

} // namespace corvane
