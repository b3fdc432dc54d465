#pragma once

#include "kit/BrowserProfile.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QList>
#include <QString>

#include <expected>

// Reads the profile list out of the bytes of Chromium's "Local State" file. Pure: no file
// access, no state.
namespace corvane::ChromiumLocalState {

// The profiles in Chrome's own order ("profiles_order"), then the remaining ones in the
// Finder's order (Profile 2 before Profile 10). Entries of the wrong shape, or under an empty
// folder name, are left out, and a top-level array gives no profiles; the only failure is bytes
// that are not a JSON object or array (a lone number, text, true, false or null included),
// reported with the JSON reader's own error.
std::expected<QList<BrowserProfile>, QJsonParseError> profiles(const QByteArray& localState,
                                                               const QString& browserID);

} // namespace corvane::ChromiumLocalState
