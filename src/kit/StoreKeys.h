#pragma once

#include <QString>

// The storage keys of the Store; every build uses the same names.
namespace corvane::storekeys {

using namespace Qt::StringLiterals;

inline const QString enabledBrowsers = u"enabledBrowsers"_s;
inline const QString browserProfiles = u"browserProfiles"_s;
inline const QString hiddenProfiles = u"hiddenProfiles"_s;
inline const QString defaultNewWindow = u"defaultNewWindow"_s;
inline const QString pinned = u"pinned"_s;
inline const QString appPins = u"appPins"_s;
// The sites whose rule opens a private window: a key of its own beside `pinned`, whose shape
// every build reads, so an older build still takes the rules (and opens them normally).
inline const QString privateSites = u"privateSites"_s;
inline const QString siteChoices = u"siteChoices"_s;
inline const QString domainChoices = u"domainChoices"_s;
inline const QString appChoices = u"appChoices"_s;
inline const QString lastProfile = u"lastProfile"_s;
inline const QString promptModifier = u"promptModifier"_s;
inline const QString unwrapsLinks = u"unwrapsLinks"_s;
// Absent while off, so a file without it reads as before.
inline const QString opensUnwrappedLinks = u"opensUnwrappedLinks"_s;
inline const QString stripsTracking = u"stripsTracking"_s;
inline const QString version = u"version"_s;
inline const QString legacyProfiles = u"profiles"_s;

} // namespace corvane::storekeys
