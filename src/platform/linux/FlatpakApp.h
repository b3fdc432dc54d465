#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::linux_desktop {

// The Flatpak application a process runs in, by its id ("org.mozilla.Thunderbird"): its
// sandbox's /.flatpak-info, else its cgroup. None outside a sandbox, and for an id that isn't
// one (the files are the sandbox's to write).
std::optional<QString> flatpakAppID(qint64 pid);

// The two readings: [Application] name= of a .flatpak-info, and the scope systemd gives the app
// ("…/app-flatpak-org.mozilla.Thunderbird-12345.scope").
std::optional<QString> flatpakAppIDFromInfo(const QByteArray& info);
std::optional<QString> flatpakAppIDFromCgroup(const QByteArray& cgroup);

} // namespace corvane::linux_desktop
