#pragma once

#include <QString>

namespace corvane {

// Corvane's own icon, compiled in: the app's windows show it, and a backend installs it where
// the desktop looks for the icon that Corvane's entry names.
inline QString appIconResource() { return QStringLiteral(":/corvane/corvane.svg"); }

} // namespace corvane
