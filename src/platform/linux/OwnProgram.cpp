/*
 * Tries the program's own path, then a current link, then a new one, and falls back to the
 * program's path on failure, so the caller may still have to quote the result.
 */
#include "platform/linux/OwnProgram.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/Xdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

QString launchablePath(const QString& program) {
    if (DesktopEntry::needsNoQuoting(program))
        return program;
    const QString link = xdg::dataHome() + u"/corvane/bin/corvane"_s;
    if (!DesktopEntry::needsNoQuoting(link) || !QDir().mkpath(QFileInfo(link).absolutePath()))
        return program;
    const QFileInfo existing(link);
    if (existing.isSymLink() && existing.symLinkTarget() == QFileInfo(program).absoluteFilePath())
        return link;
    // Only a link of ours is replaced, never a file someone put there.
    if (existing.exists() || existing.isSymLink()) {
        // exists() follows links and misses one whose target is gone, hence the isSymLink() test;
        // the old link must go because QFile::link() won't overwrite.
        if (!existing.isSymLink() || !QFile::remove(link))
            return program;
    }
    return QFile::link(program, link) ? link : program;
}

} // namespace corvane::linux_desktop
