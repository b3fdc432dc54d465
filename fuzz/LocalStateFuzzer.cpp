// Chromium's "Local State": any bytes give a profile list or the JSON reader's error, and a list
// holds only profiles a browser can be started with.
#include "FuzzSupport.h"

#include "formats/ChromiumLocalState.h"

#include <QSet>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray localState = corvane::fuzz::bytesOf(data, size).toByteArray();
    const QString browserID = corvane::BrowserProfile::chromeBrowserID;
    const auto profiles = corvane::ChromiumLocalState::profiles(localState, browserID);
    if (!profiles)
        return 0;
    QSet<QString> ids;
    for (const corvane::BrowserProfile& profile : *profiles) {
        // Each one names a profile folder and has a name to show; none appears twice.
        check(profile.browserID == browserID);
        check(!profile.profileID.isEmpty());
        check(!profile.name.isEmpty());
        check(!profile.detail || !profile.detail->isEmpty());
        check(!ids.contains(profile.profileID));
        ids.insert(profile.profileID);
    }
    return 0;
}
