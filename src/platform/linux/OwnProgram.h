#pragma once

#include <QString>

namespace corvane::linux_desktop {

// The path that Corvane's own desktop and autostart entries name for its program: the program
// itself when its path stands in an Exec line unquoted. Otherwise (a space or another reserved
// character in a folder's name) a link to it at $XDG_DATA_HOME/corvane/bin/corvane, made or
// pointed anew here, since launchers such as xdg-open's generic path split the Exec line at
// spaces and keep quotes; the quoted program only when even that path would need quoting.
QString launchablePath(const QString& program);

} // namespace corvane::linux_desktop
