#include "platform/linux/LinuxRunningApplications.h"

#include "platform/AppIcon.h"
#include "platform/linux/DisplaySession.h"
#include "platform/linux/FlatpakApp.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcStat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

bool isSharedBinFolder(const QString& folder) {
    static const QStringList shared{u"/usr/bin"_s, u"/bin"_s, u"/usr/local/bin"_s, u"/usr/sbin"_s,
                                    u"/sbin"_s, u"/usr/games"_s, u"/snap/bin"_s};
    return shared.contains(folder);
}

QStringList commandLine(qint64 pid) {
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    for (const QByteArray& part : file.readAll().split('\0'))
        args.append(QString::fromLocal8Bit(part));
    while (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    return args;
}

} // namespace

LinuxRunningApplications::LinuxRunningApplications(DisplaySession& session)
    : session_(session), reindex_(std::make_unique<QTimer>()) {
    reindex_->setSingleShot(true);
    QObject::connect(reindex_.get(), &QTimer::timeout, reindex_.get(), [this] { buildIndex(); });
    // Read once soon after start, when the first link's prompt has come, so that no link
    // waits for it; a link before then reads it itself.
    reindex_->start(prebuildDelay);
}

LinuxRunningApplications::~LinuxRunningApplications() = default;

void LinuxRunningApplications::watchEntryFolders() {
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        // A package installs many entries at once: one reading after the last of them.
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, reindex_.get(),
                         [this] { reindex_->start(reindexDelay); });
    }
    QStringList folders;
    for (const QString& folder : DesktopEntry::searchFolders()) {
        // A folder not made yet is looked for in its parent.
        const QString watched = QFileInfo(folder).isDir() ? folder : QFileInfo(folder).absolutePath();
        if (QFileInfo(watched).isDir() && !watcher_->directories().contains(watched) &&
            !folders.contains(watched))
            folders.append(watched);
    }
    if (!folders.isEmpty())
        watcher_->addPaths(folders);
}

LinuxRunningApplications::EntryIndex LinuxRunningApplications::readIndex() {
    EntryIndex index;
    for (const DesktopEntry& entry : DesktopEntry::all()) {
        const auto args = DesktopEntry::splitExec(entry.exec);
        if (!args)
            continue;
        QString program = args->first();
        // Wrappers such as "env VAR=x app" name the app later.
        if (QFileInfo(program).fileName() == u"env"_s) {
            for (const QString& arg : args->mid(1)) {
                if (!arg.contains(u'=')) {
                    program = arg;
                    break;
                }
            }
        }
        const QString path = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
        index.byProgram.insert(QFileInfo(program).fileName(), entry);
        if (path.isEmpty())
            continue;
        const QFileInfo resolved(QFileInfo(path).canonicalFilePath());
        if (resolved.exists()) {
            index.byProgram.insert(resolved.fileName(), entry);
            if (!isSharedBinFolder(resolved.absolutePath()))
                index.byFolder.insert(resolved.absolutePath(), entry);
        }
    }
    return index;
}

void LinuxRunningApplications::takeIndexReadAhead(std::future<EntryIndex> ahead) {
    if (indexed_ || !ahead.valid())
        return;
    ahead_ = std::move(ahead);
    // A change from now on reads the entries again.
    watchEntryFolders();
}

void LinuxRunningApplications::buildIndex() {
    indexed_ = true;
    reindex_->stop();
    // Folders made since (a user's first own entry) are watched from now on.
    watchEntryFolders();
    index_ = ahead_.valid() ? ahead_.get() : readIndex();
}

std::optional<DesktopEntry> LinuxRunningApplications::entryFor(qint64 pid,
                                                               const QStringList& arguments) {
    if (!indexed_)
        buildIndex();
    const QString exe = QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget();
    QStringList candidates;
    if (!exe.isEmpty())
        candidates.append(exe);
    if (!arguments.isEmpty())
        candidates.append(arguments.first());
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (const auto it = index_.byProgram.constFind(info.fileName()); it != index_.byProgram.constEnd())
            return *it;
        // Only a real path says where a program lives; a bare name would be read relative to
        // our own working folder.
        if (!QDir::isAbsolutePath(candidate))
            continue;
        if (const auto it = index_.byFolder.constFind(info.absolutePath()); it != index_.byFolder.constEnd())
            return *it;
    }
    return std::nullopt;
}

RunningApplication LinuxRunningApplications::snapshot(qint64 pid, const DesktopEntry& entry) const {
    RunningApplication app;
    app.pid = pid;
    app.applicationID = entry.id;
    if (!entry.name.isEmpty())
        app.localizedName = entry.name;
    if (!entry.icon.isEmpty())
        app.icon = QDir::isAbsolutePath(entry.icon) ? QIcon(entry.icon) : QIcon::fromTheme(entry.icon);
    // A process that exists has started; Linux has no later "finished launching" moment.
    app.isFinishedLaunching = true;
    return app;
}

QList<RunningApplication> LinuxRunningApplications::withApplicationID(const QString& applicationID) {
    // An application id here is a desktop entry id; "firefox" stands for "firefox.desktop".
    const QString id = applicationID.endsWith(u".desktop"_s) ? applicationID : applicationID + u".desktop"_s;
    QList<std::pair<ProcStat, DesktopEntry>> found;
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QHash<qint64, QString> idOf;
    for (const QString& name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        const auto entry = entryFor(pid, commandLine(pid));
        if (!entry)
            continue;
        idOf.insert(pid, entry->id);
        if (entry->id != id)
            continue;
        if (const auto proc = ProcStat::read(pid))
            found.append({*proc, *entry});
    }
    QList<std::pair<ProcStat, DesktopEntry>> roots;
    for (const auto& [proc, entry] : found) {
        if (idOf.value(proc.parent) != entry.id)
            roots.append({proc, entry});
    }
    std::sort(roots.begin(), roots.end(),
              [](const auto& a, const auto& b) { return a.first.startTime < b.first.startTime; });
    QList<RunningApplication> list;
    for (const auto& [proc, entry] : roots)
        list.append(snapshot(proc.pid, entry));
    return list;
}

std::optional<RunningApplication> LinuxRunningApplications::withPid(qint64 pid) {
    if (!QFileInfo::exists(u"/proc/%1"_s.arg(pid)))
        return std::nullopt;
    // A Flatpak app is known by its id, whatever its program is called inside the sandbox.
    if (const auto flatpak = flatpakAppID(pid)) {
        if (const auto entry = DesktopEntry::find(*flatpak + u".desktop"_s))
            return snapshot(pid, *entry);
    }
    const QStringList args = commandLine(pid);
    if (const auto entry = entryFor(pid, args))
        return snapshot(pid, *entry);
    RunningApplication app;
    // Corvane itself (corvane-app, which no entry names) is the source of the links it opens,
    // such as release notes: they go through the same steps as any other app's.
    if (pid == QCoreApplication::applicationPid()) {
        app.pid = pid;
        app.applicationID = LinuxWorkspace::ownDesktopID;
        app.localizedName = u"Corvane"_s;
        app.icon = QIcon(appIconResource());
        app.isFinishedLaunching = true;
        return app;
    }
    // A process without a desktop entry is still a sender; it just has no id.
    app.pid = pid;
    if (!args.isEmpty())
        app.localizedName = QFileInfo(args.first()).fileName();
    app.isFinishedLaunching = true;
    return app;
}

bool LinuxRunningApplications::activate(qint64 pid) { return session_.activate(pid); }

} // namespace corvane::linux_desktop
