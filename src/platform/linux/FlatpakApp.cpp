#include "platform/linux/FlatpakApp.h"

#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

// An application id as Flatpak allows it: two or more dot-separated names of letters, digits,
// "_" and "-", none starting with a digit, 255 characters at most.
std::optional<QString> validID(const QString& id) {
    static const QRegularExpression pattern(
        u"^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$"_s);
    if (id.size() > 255 || !pattern.match(id).hasMatch())
        return std::nullopt;
    return id;
}

} // namespace

std::optional<QString> flatpakAppIDFromInfo(const QByteArray& info) {
    bool inApplication = false;
    for (const QByteArray& raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inApplication && equals > 0 && line.first(equals).trimmed() == "name")
            return validID(QString::fromUtf8(line.mid(equals + 1).trimmed()));
    }
    return std::nullopt;
}

std::optional<QString> flatpakAppIDFromCgroup(const QByteArray& cgroup) {
    static const QRegularExpression scope(u"/app-flatpak-([^/]+)-[0-9]+\\.scope$"_s);
    for (const QByteArray& line : cgroup.split('\n')) {
        if (const auto match = scope.match(QString::fromUtf8(line.trimmed())); match.hasMatch())
            return validID(match.captured(1));
    }
    return std::nullopt;
}

std::optional<QString> flatpakAppID(qint64 pid) {
    const QDir proc(u"/proc/%1"_s.arg(pid));
    // The process's own root folder, as it sees it: every sandbox has the file at its top.
    const auto info = RegularFile::read(proc.filePath(u"root"_s) + u"/.flatpak-info"_s, 64 * 1024);
    if (info)
        return flatpakAppIDFromInfo(*info);
    // Not there: no sandbox. Only where its root can't be looked into does the cgroup tell.
    if (info.error().reason != RegularFile::Error::Reason::noPermission)
        return std::nullopt;
    if (const auto cgroup = RegularFile::read(proc.filePath(u"cgroup"_s), 64 * 1024))
        return flatpakAppIDFromCgroup(*cgroup);
    return std::nullopt;
}

} // namespace corvane::linux_desktop
