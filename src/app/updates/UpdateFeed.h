#pragma once

#include "kit/AppInfo.h"

#include <QString>

namespace corvane {

// This build's version texts.
AppInfo thisBuild();

// The update server's scheme and host, ending in "/", and the feed file's name: build settings.
QString updateFeedBase();
QString updateFeedName();
// The key release files must be signed with; empty when the build names no feed.
QString updatePublicKey();

// The base, the major version, "/" and the file name: each major version has a feed of its own,
// so a release that needs a new major version is never offered to an older one by accident.
QString updateFeedURL(const AppInfo& info, const QString& base = updateFeedBase(),
                      const QString& name = updateFeedName());

} // namespace corvane
