#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <sys/types.h>

// Writing a file of Corvane's own (its settings, an export, a script it hands a compositor)
// whole, in place of what its path held. The bytes go to a new file beside it, made with
// O_EXCL and the mode asked for, and that file is renamed over the path, so a reader sees the
// old file or the new one, and what stood at the path is replaced, never written through: a
// symbolic link put there, or a file another program opened, keeps what it had. A path that is
// a symbolic link (or anything but a regular file) is refused with a reason that says so.
namespace corvane::linux_desktop::OwnFile {

enum class Sync { no, yes };

// Replaces the file at `path` with `bytes`, with exactly `mode` (not the umask's, nor the old
// file's), synced first when asked; or leaves everything as it was and says why not.
std::expected<void, QString> replace(const QString& path, const QByteArray& bytes, mode_t mode,
                                     Sync sync = Sync::yes);

} // namespace corvane::linux_desktop::OwnFile
