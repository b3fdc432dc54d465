/*
 * Reads the XDG variables afresh at each call and turns them into cleaned absolute paths, with a
 * fixed default for a variable that gives none.
 */
#include "platform/linux/Xdg.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop::xdg {

namespace {

QString folder(const char* variable, const QString& fallbackInHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallbackInHome;
}

// Entries are judged one by one: "/a/:b::/c" gives /a and /c. The fallback replaces the list only
// when no entry is left, and is never mixed with the user's own.
QStringList folders(const char* variable, const QStringList& fallback) {
    QStringList list;
    for (const QString& entry : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            list.append(QDir::cleanPath(entry));
    }
    return list.isEmpty() ? fallback : list;
}

} // namespace

QString configHome() { return folder("XDG_CONFIG_HOME", u"/.config"_s); }
QString dataHome() { return folder("XDG_DATA_HOME", u"/.local/share"_s); }
QStringList configDirs() { return folders("XDG_CONFIG_DIRS", {u"/etc/xdg"_s}); }
QStringList dataDirs() { return folders("XDG_DATA_DIRS", {u"/usr/local/share"_s, u"/usr/share"_s}); }

} // namespace corvane::linux_desktop::xdg
