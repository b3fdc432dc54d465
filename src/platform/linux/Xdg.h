#pragma once

#include <QString>
#include <QStringList>

namespace corvane::linux_desktop::xdg {

// The XDG base folders, as the base-directory rules define them: a variable that is unset,
// empty or not an absolute path counts as unset, and its default applies. No trailing slash.
QString configHome();         // $XDG_CONFIG_HOME, else ~/.config
QString dataHome();           // $XDG_DATA_HOME, else ~/.local/share
QStringList configDirs();     // $XDG_CONFIG_DIRS, else /etc/xdg
QStringList dataDirs();       // $XDG_DATA_DIRS, else /usr/local/share and /usr/share

} // namespace corvane::linux_desktop::xdg
