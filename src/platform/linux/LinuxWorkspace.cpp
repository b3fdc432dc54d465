#include "platform/linux/LinuxWorkspace.h"

#include "platform/AppIcon.h"

#include "platform/linux/OwnFile.h"
#include "platform/linux/OwnProgram.h"
#include "platform/linux/ProgramLauncher.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/Xdg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <qcoro/qcorosignal.h>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvane::linux_desktop {

namespace {

PlatformError error(qint64 code, QString description) {
    return {u"corvane.linux"_s, code, std::move(description)};
}

// The program the entry starts: a path as it is, a bare name found on $PATH; empty when it
// names none that can be found.
QString entryProgram(const DesktopEntry& entry) {
    const auto args = DesktopEntry::splitExec(entry.exec);
    if (!args || args->isEmpty())
        return {};
    return QDir::isAbsolutePath(args->first()) ? args->first() : QStandardPaths::findExecutable(args->first());
}

// Whether the entry's program exists and may run.
bool startsAnExistingProgram(const DesktopEntry& entry) {
    const QString program = entryProgram(entry);
    const QFileInfo info(program);
    return !program.isEmpty() && info.isFile() && info.isExecutable();
}

} // namespace

std::optional<DesktopEntry> LinuxWorkspace::entryAt(const QString& location) const {
    if (const auto it = found_.constFind(location); it != found_.constEnd())
        return *it;
    return DesktopEntry::read(location, QFileInfo(location).fileName());
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& applicationID) {
    const QString id = applicationID.endsWith(u".desktop"_s) ? applicationID : applicationID + u".desktop"_s;
    auto entry = DesktopEntry::find(id);
    if (!entry)
        return std::nullopt;
    QString path = entry->path;
    found_.insert(path, std::move(*entry));
    return path;
}

std::optional<InstalledBrowser> LinuxWorkspace::installedBrowser(const BrowserInstallations& installations) {
    return installedAmong(
        installations.linuxDesktop, [this](const QString& id) { return applicationLocation(id); },
        QDir::homePath(), xdg::configHome());
}

bool LinuxWorkspace::isStillThere(const QString& applicationLocation) {
    if (QFileInfo(applicationLocation).isFile())
        return true;
    // The entry removed (the package uninstalled): what was read of it goes too.
    found_.remove(applicationLocation);
    return false;
}

QIcon LinuxWorkspace::icon(const QString& applicationLocation) {
    const auto entry = entryAt(applicationLocation);
    if (!entry || entry->icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(entry->icon))
        return QIcon(entry->icon);
    return QIcon::fromTheme(entry->icon);
}

QString LinuxWorkspace::displayName(const QString& applicationLocation) {
    const auto entry = entryAt(applicationLocation);
    return entry ? entry->name : QString();
}

namespace {

// How a start went: the program handed its link to the running instance and ended, became
// that instance itself, or ended without doing either.
enum class StartOutcome { handedOver, runs, failed };

// Whether the link at `lock` names `pid` as the instance ("host-1234", "127.0.0.1:+1234").
bool lockNames(const QString& lock, pid_t pid) {
    // The link's own text, not a path made of it (as QFileInfo would).
    char buffer[256];
    const QByteArray path = QFile::encodeName(lock);
    const ssize_t size = ::readlink(path.constData(), buffer, sizeof buffer);
    if (size <= 0)
        return false;
    const QByteArrayView text(buffer, size);
    const QByteArray digits = QByteArray::number(pid);
    if (!text.endsWith(digits) || text.size() == digits.size())
        return false;
    const char before = text[text.size() - digits.size() - 1];
    return before == '-' || before == '+';
}

// Waits until the start has gone one way or the other, for at most `handOverLimit`: still
// starting past it, the program is the instance, slow to say so, or one that never says.
QCoro::Task<StartOutcome> settle(StartedProgram& program, QString instanceLock) {
    const auto limit = std::chrono::steady_clock::now() + LinuxWorkspace::handOverLimit;
    while (true) {
        if (const auto& ending = program.ending()) {
            const bool clean = WIFEXITED(*ending) && WEXITSTATUS(*ending) == 0;
            co_return clean ? StartOutcome::handedOver : StartOutcome::failed;
        }
        if (!instanceLock.isEmpty() && lockNames(instanceLock, program.pid()))
            co_return StartOutcome::runs;
        if (std::chrono::steady_clock::now() >= limit)
            co_return StartOutcome::runs;
        // Woken at once by the ending; the lock is looked at between.
        co_await qCoro(&program, &StartedProgram::ended, 20ms);
    }
}

QString endingText(int status) {
    if (WIFSIGNALED(status))
        return u"stopped by signal %1"_s.arg(WTERMSIG(status));
    return u"exit status %1"_s.arg(WEXITSTATUS(status));
}

} // namespace

QCoro::Task<> LinuxWorkspace::takeTurn(QString application) {
    while (starting_.contains(application))
        co_await qCoro(this, &LinuxWorkspace::turnEnded);
    starting_.insert(application);
}

void LinuxWorkspace::endTurn(const QString& application) {
    starting_.remove(application);
    Q_EMIT turnEnded();
}

QCoro::Task<std::expected<void, PlatformError>>
LinuxWorkspace::start(DesktopEntry entry, QList<QStringList> commandLines, QString activationToken,
                      QString instanceLock) {
    // The program gets the token the desktop gave for this request, and never one of our
    // own start: on Wayland it is XDG_ACTIVATION_TOKEN, on X11 DESKTOP_STARTUP_ID. A token is
    // good for one window, so only the first program started gets it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"XDG_ACTIVATION_TOKEN"_s);
    environment.remove(u"DESKTOP_STARTUP_ID"_s);
    bool tokenGiven = false;
    if (commandLines.isEmpty() && entry.putsLinkInsideArgument())
        co_return std::unexpected(error(
            1, u"“%1” can’t be handed a link: its desktop entry would put the link inside another "
               u"argument, where it could run as a command or be lost."_s.arg(entry.name)));
    if (commandLines.isEmpty())
        co_return std::unexpected(error(1, u"“%1” has no command to start it."_s.arg(entry.name)));
    QStringList programs;
    for (const QStringList& line : commandLines) {
        QString program = line.first();
        if (!QDir::isAbsolutePath(program))
            program = QStandardPaths::findExecutable(program);
        if (program.isEmpty())
            co_return std::unexpected(
                error(2, u"The program of “%1” can’t be found."_s.arg(entry.name)));
        programs.append(program);
    }
    // One start of an application at a time: Chromium's hand-over to its running copy breaks
    // when a second starter comes before the first has become that copy or handed its link
    // over (profile errors, starters that give up, links lost), and Firefox doesn't mind.
    const QString application = entry.path;
    co_await takeTurn(application);
    const auto turn = qScopeGuard([this, application] { endTurn(application); });
    for (qsizetype i = 0; i < commandLines.size(); ++i) {
        QProcessEnvironment programEnvironment = environment;
        if (!activationToken.isEmpty() && !tokenGiven) {
            programEnvironment.insert(u"XDG_ACTIVATION_TOKEN"_s, activationToken);
            programEnvironment.insert(u"DESKTOP_STARTUP_ID"_s, activationToken);
            tokenGiven = true;
        }
        // A starter that ends badly before the instance has the link (Chromium's 21 when it
        // found its profile in use, a kill by the copy it handed over to) is tried once more.
        QString failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Arguments go to the program as a list: no shell ever sees a link.
            const auto started = ProgramLauncher::start(programs[i], commandLines[i].mid(1),
                                                        programEnvironment.toStringList());
            if (!started)
                co_return std::unexpected(error(3, u"“%1” couldn’t be started (%2)."_s.arg(
                                                       entry.name, QString::fromLocal8Bit(std::strerror(started.error())))));
            if (co_await settle(**started, instanceLock) != StartOutcome::failed) {
                failure.clear();
                break;
            }
            failure = endingText(*(*started)->ending());
        }
        if (!failure.isEmpty())
            co_return std::unexpected(error(
                6, u"“%1” ended without opening the link (%2)."_s.arg(entry.name, failure)));
    }
    co_return {};
}

QCoro::Task<std::expected<void, PlatformError>>
LinuxWorkspace::openApplication(QString applicationLocation, OpenConfiguration configuration) {
    const auto entry = entryAt(applicationLocation);
    if (!entry)
        co_return std::unexpected(error(4, u"The application can’t be found."_s));
    // A private window by the entry's own command for one, where it has one: it knows how
    // this installation (a Flatpak, a wrapper script) is asked for it. The switch it brings
    // replaces ours; everything else (the profile, the link) goes where the link code says.
    if (!configuration.privateWindowSwitch.isEmpty()) {
        if (const auto action = entry->privateWindowAction()) {
            QStringList arguments = configuration.arguments;
            arguments.removeOne(configuration.privateWindowSwitch);
            // The action is the application's own entry: it takes the same turn.
            co_return co_await start(*action, action->commandLines({}, arguments),
                                     configuration.activationToken, configuration.instanceLock);
        }
    }
    // Desktop applications decide themselves whether a second start makes a new window in
    // the running instance; the request is the same either way.
    co_return co_await start(*entry, entry->commandLines({}, configuration.arguments),
                             configuration.activationToken, configuration.instanceLock);
}

QCoro::Task<std::expected<void, PlatformError>>
LinuxWorkspace::openURLs(QStringList urls, QString applicationLocation, OpenConfiguration configuration) {
    const auto entry = entryAt(applicationLocation);
    if (!entry)
        co_return std::unexpected(error(4, u"The application can’t be found."_s));
    co_return co_await start(*entry, entry->commandLines(urls, configuration.arguments),
                             configuration.activationToken, configuration.instanceLock);
}

bool LinuxWorkspace::openURL(const QUrl& url) { return QDesktopServices::openUrl(url); }

QStringList LinuxWorkspace::mimeAppsFiles() {
    QStringList desktops;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops.append(name.toLower());
    const QStringList folders = QStringList{xdg::configHome()} + xdg::configDirs() + DesktopEntry::searchFolders();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files.append(folder + u'/' + desktop + u"-mimeapps.list"_s);
        files.append(folder + u"/mimeapps.list"_s);
    }
    return files;
}

std::optional<QString> LinuxWorkspace::applicationToOpen(const QUrl& url) {
    const QString mime = u"x-scheme-handler/"_s + url.scheme().toLower();
    for (const QString& path : mimeAppsFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inDefaults = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = line == u"[Default Applications]"_s;
                continue;
            }
            if (!inDefaults || !line.startsWith(mime + u'='))
                continue;
            // The first entry that is installed is the one the desktop uses; ours counts only
            // when its entry is there, as for any other.
            for (const QString& id : line.mid(mime.size() + 1).split(u';', Qt::SkipEmptyParts)) {
                if (DesktopEntry::find(id.trimmed()))
                    return id.trimmed();
            }
        }
    }
    return std::nullopt;
}

std::expected<void, PlatformError> LinuxWorkspace::writeDefault(const QString& path,
                                                                const QString& mime,
                                                                const QString& desktopID,
                                                                bool onlyWhereNamed) {
    // The user's file is edited, not rewritten: only the one line Corvane owns changes, and
    // every other byte (line endings, comments, other groups, text in any encoding) stays.
    QByteArray bytes;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        auto read = RegularFile::read(path, 4 * 1024 * 1024);
        if (!read)
            return std::unexpected(error(5, u"Couldn’t read %1 (%2), so it was left as it is."_s.arg(
                                                path, read.error().description)));
        bytes = std::move(*read);
    }
    const QByteArray key = mime.toUtf8();
    const QByteArray id = desktopID.toUtf8();
    const QByteArray newline = bytes.contains("\r\n") ? "\r\n" : "\n";
    // The lines with their endings, so that joining them gives the bytes back exactly.
    QList<QByteArray> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(start, next - start));
        start = next;
    }
    const auto content = [](const QByteArray& line) { return line.trimmed(); };
    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (content(lines[i]) == "[Default Applications]") {
            group = i;
            break;
        }
    }
    bool named = false;
    if (group >= 0) {
        for (qsizetype i = group + 1; i < lines.size() && !content(lines[i]).startsWith('['); ++i) {
            const QByteArray line = content(lines[i]);
            const qsizetype equals = line.indexOf('=');
            if (equals < 0 || line.left(equals).trimmed() != key)
                continue;
            // Corvane first; the user's other handlers stay after it, as fallbacks.
            QByteArray value = id + ';';
            for (const QByteArray& other : line.mid(equals + 1).split(';')) {
                const QByteArray trimmed = other.trimmed();
                if (!trimmed.isEmpty() && trimmed != id)
                    value += trimmed + ';';
            }
            const QByteArray& old = lines[i];
            const QByteArray ending = old.endsWith("\r\n") ? "\r\n" : old.endsWith('\n') ? "\n" : "";
            lines[i] = key + '=' + value + ending;
            named = true;
            break;
        }
    }
    if (!named) {
        if (onlyWhereNamed)
            return {};
        if (!lines.isEmpty() && !lines.last().endsWith('\n'))
            lines.last() += newline;
        if (group >= 0) {
            lines.insert(group + 1, key + '=' + id + ';' + newline);
        } else {
            if (!lines.isEmpty())
                lines.append(newline);
            lines.append("[Default Applications]" + newline);
            lines.append(key + '=' + id + ';' + newline);
        }
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(error(5, u"Couldn’t make the folder of %1."_s.arg(path)));
    // The user's own file, which every program edits and dotfile managers keep as a link:
    // written where the link points, as they all do, unlike the files that are Corvane's.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(error(5, u"Couldn’t write %1: %2"_s.arg(path, file.errorString())));
    file.write(lines.join());
    if (!file.commit())
        return std::unexpected(error(5, u"Couldn’t write %1: %2"_s.arg(path, file.errorString())));
    return {};
}

bool LinuxWorkspace::installOwnIcon() {
    const QString relative = u"/icons/hicolor/scalable/apps/corvane.svg"_s;
    // A package's icon serves; a build folder or a prefix of the user's own isn't where the
    // desktop looks, so the user's data folder gets a copy.
    for (const QString& folder : xdg::dataDirs()) {
        if (QFileInfo(folder + relative).isFile())
            return true;
    }
    QFile source(appIconResource());
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray icon = source.readAll();
    const QString path = xdg::dataHome() + relative;
    if (QFile existing(path); existing.open(QIODevice::ReadOnly) && existing.readAll() == icon)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return OwnFile::replace(path, icon, 0644, OwnFile::Sync::no).has_value();
}

std::expected<void, PlatformError> LinuxWorkspace::installOwnEntry() const {
    const QString program = program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
    const QString path = xdg::dataHome() + u"/applications/"_s + ownDesktopID;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString text = u"[Desktop Entry]\nType=Application\nName=Corvane\nGenericName=Link Router\n"
                         u"Comment=Opens every link in the right browser profile\nExec="_s +
                         DesktopEntry::execProgram(launchablePath(program)) +
                         u" %U\nIcon="_s + (installOwnIcon() ? u"corvane"_s : u"web-browser"_s) +
                         u"\nTerminal=false\nCategories=Network;WebBrowser;\n"
                         u"MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                         // GLib and the portal hand a program an activation token only when its
                         // entry says it takes part: the prompt and the browser come forward by it.
                         u"StartupNotify=true\n"_s;
    if (auto written = OwnFile::replace(path, text.toUtf8(), 0644); !written)
        return std::unexpected(error(5, u"Couldn’t write %1: %2"_s.arg(path, written.error())));
    return {};
}

QCoro::Task<std::expected<void, PlatformError>>
LinuxWorkspace::setDefaultApplication(QString applicationLocation, QString scheme) {
    const QString id = QFileInfo(applicationLocation).fileName();
    if (!id.endsWith(u".desktop"_s))
        co_return std::unexpected(error(4, u"The application can’t be found."_s));
    // A default nobody can start is no default: Corvane's own entry comes first, written anew
    // when there is none, when it is the user's own (an older Corvane's, perhaps of a build
    // folder since moved), or when the program it names is gone.
    if (id == ownDesktopID) {
        const auto found = DesktopEntry::find(ownDesktopID);
        const bool usersOwn =
            found && QFileInfo(found->path).absolutePath() == xdg::dataHome() + u"/applications"_s;
        if (!found || usersOwn || !startsAnExistingProgram(*found)) {
            if (auto installed = installOwnEntry(); !installed)
                co_return std::unexpected(installed.error());
        }
    }
    const QString mime = u"x-scheme-handler/"_s + scheme.toLower();
    // The user's lists for the current desktop ("gnome-mimeapps.list") outrank the common one:
    // where one of them names a handler for the scheme, Corvane takes that line too.
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
        const QString desktopList = xdg::configHome() + u'/' + name.toLower() + u"-mimeapps.list"_s;
        if (!QFileInfo::exists(desktopList))
            continue;
        if (auto written = writeDefault(desktopList, mime, id, true); !written)
            co_return written;
    }
    co_return writeDefault(xdg::configHome() + u"/mimeapps.list"_s, mime, id);
}

std::optional<QString> LinuxWorkspace::defaultBrowserCaveat() {
    // Terminal programs and scripts ask $BROWSER (a list; the first that runs wins) before the
    // desktop's default. xdg-open hands the link to the default, that is to Corvane.
    const QString browser = qEnvironmentVariable("BROWSER").section(u':', 0, 0).trimmed();
    const QString program = QFileInfo(browser.section(u' ', 0, 0)).fileName();
    if (!browser.isEmpty() && program != u"xdg-open"_s && !program.contains(u"corvane"_s))
        return u"$BROWSER names “%1”, so links that terminal programs open go there, not to Corvane."_s.arg(browser);
    const QFileInfo list(xdg::configHome() + u"/mimeapps.list"_s);
    const QFileInfo folder(list.absolutePath());
    if (list.exists() && !list.isFile())
        return u"%1 isn’t a regular file, so Corvane leaves it alone and can’t make itself the default browser."_s.arg(list.filePath());
    if ((list.exists() && !list.isWritable()) || (!list.exists() && folder.exists() && !folder.isWritable()))
        return u"Corvane can’t write %1, so it can’t make itself the default browser."_s.arg(list.filePath());
    return std::nullopt;
}

std::optional<QString> LinuxWorkspace::ownEntryProblem() {
    // The entry the desktop would use, which may shadow ours (an old build's in the user's
    // folder over a package's): links reach Corvane only if its program is there.
    const auto entry = DesktopEntry::find(ownDesktopID);
    if (!entry || startsAnExistingProgram(*entry))
        return std::nullopt;
    return u"Corvane’s desktop entry %1 starts a program that no longer exists, so links don’t "
           u"reach Corvane. Repair points the entry at this copy."_s.arg(entry->path);
}

QStringList LinuxWorkspace::ownEntryPaths() {
    // The user's applications folder too: Repair writes there, and an entry put there shadows
    // the rest.
    QStringList files{xdg::dataHome() + u"/applications"_s};
    if (const auto entry = DesktopEntry::find(ownDesktopID)) {
        files.append(entry->path);
        if (const QString program = entryProgram(*entry); !program.isEmpty())
            files.append(program);
    }
    // Each file's folders up to the root: a build folder moved or deleted as a whole tells
    // nothing to the program inside it, only to the folder it was in.
    QStringList paths;
    for (const QString& file : std::as_const(files)) {
        for (QString path = QDir::cleanPath(file); !path.isEmpty() && path != u"/"_s;
             path = QFileInfo(path).path())
            if (!paths.contains(path))
                paths.append(path);
    }
    return paths;
}

QString LinuxWorkspace::mainApplicationLocation() const {
    if (const auto entry = DesktopEntry::find(ownDesktopID))
        return entry->path;
    return xdg::dataHome() + u"/applications/"_s + ownDesktopID;
}

} // namespace corvane::linux_desktop
