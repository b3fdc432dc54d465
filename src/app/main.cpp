// Corvane: takes every link the desktop hands it and opens it in the right browser profile.
// The desktop runs `corvane` (src/handoff), which hands links to the running instance; this
// program is what it starts in its place when none runs.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/SettingsCommand.h"
#ifdef CORVANE_WITH_UPDATE_FEED
#include "app/updates/FeedUpdateService.h"
#endif
#include "handoff/HandoffClient.h"
#include "handoff/LinkArguments.h"
#include "handoff/LinkSocketPath.h"
#include "kit/InMemoryStorage.h"
#include "platform/ipc/LinkServer.h"
#include "platform/linux/LinkJournalFile.h"
#include "platform/linux/LinuxLog.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PlistFileStorage.h"
#include "platform/linux/QuitOnSignals.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPixmapCache>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <future>
#include <algorithm>
#include <string_view>
#include <vector>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// The program the desktop should run for links (the desktop and autostart entries name it):
// `corvane` beside this one as in the build tree, else where it is installed relative to it.
QString handoffProgram() {
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& relative : {u"corvane"_s, QStringLiteral(CORVANE_CLIENT_FROM_APP)}) {
        const QFileInfo candidate(folder + u'/' + relative);
        if (candidate.isFile() && candidate.isExecutable())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return QCoreApplication::applicationFilePath();
}

// Whether Qt has a display to show windows on: the session's, or a platform chosen on purpose
// (QT_QPA_PLATFORM or -platform, as the tests' offscreen one).
bool hasDisplay(const std::vector<char*>& qtArguments) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (const char* argument : qtArguments)
        if (argument && (std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // `--export-settings` and `--import-settings` work on the settings file alone, and want no
    // display, no link and no running instance.
    {
        const std::vector<std::string_view> arguments(argv, argv + argc);
        if (const auto command = handoff::settingsCommand(arguments)) {
            if (!command->has_value()) {
                std::fprintf(stderr, "corvane: %s.\n", command->error().c_str());
                return 2;
            }
            return runSettingsCommand(**command, argc, argv);
        }
    }
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    // Qt reads its options out of the arguments it is given, and would take a link for the
    // value of one ("-name https://…"): it is given only its own options.
    std::vector<char*> qtArguments{argv[0]};
    for (const qsizetype position : commandLine.qtArguments)
        qtArguments.push_back(argv[position]);
    qtArguments.push_back(nullptr);
    int qtArgumentCount = int(qtArguments.size()) - 1;
    const auto socketPath = handoff::linkSocketPath(handoff::FolderUse::Create);
    if (!socketPath) {
        std::fprintf(stderr, "Corvane can't take links safely: %s.\n", socketPath.error().c_str());
        return 1;
    }
    std::vector<std::string> links;
    for (const QString& link : commandLine.links)
        links.push_back(link.toStdString());
    handoff::HandoffRequest request = handoff::requestFromThisProcess(std::move(links));
    // Started by `corvane --ask-next` (no Corvane ran): the next link gets the prompt.
    request.askNext = std::find_if(argv + 1, argv + argc, [](const char* argument) {
                          return std::string_view(argument) == "--ask-next";
                      }) != argv + argc;
    // A second Corvane hands its links to the first and is done, before it pays for a
    // connection to the display.
    handoff::HandoffResult handoff = handoff::handOff(*socketPath, request);
    if (handoff.outcome != handoff::HandoffOutcome::NoInstance)
        return handoff::reportHandoff(handoff, request.links.size());

    // Without a graphical session (a terminal over SSH, a console) Qt would abort with a core
    // dump; say plainly why nothing opens instead.
    if (!hasDisplay(qtArguments)) {
        std::fprintf(
            stderr,
            "Corvane needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)%s.\n",
            request.links.empty() ? "" : "; the links were not opened");
        return 1;
    }

    // The settings file is read while Qt connects to the display: a long history of choices
    // takes as long to parse as that connection.
    const QString settingsFile = linux_desktop::LinuxPlatform::settingsFilePath();
    struct ReadAhead {
        linux_desktop::PlistFileStorage::Reading reading;
        std::optional<Store::Decoded> decoded; // of the values read, when there are any
    };
    auto settingsReading = std::async(std::launch::async, [&settingsFile] {
        ReadAhead ahead{linux_desktop::PlistFileStorage::read(settingsFile), std::nullopt};
        if (ahead.reading.values)
            ahead.decoded = Store::decode(InMemoryStorage(*ahead.reading.values));
        return ahead;
    });

    // Started for a link, the first link names its sender's application from the index of
    // desktop entries: read meanwhile too. A start without links (at login) reads it a moment
    // after start instead, on the event loop.
    std::future<linux_desktop::LinuxRunningApplications::EntryIndex> indexReading;
    if (!commandLine.links.isEmpty())
        indexReading = std::async(std::launch::async, &linux_desktop::LinuxRunningApplications::readIndex);

    QApplication app(qtArgumentCount, qtArguments.data());
    QApplication::setApplicationName(u"Corvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(u"corvane"_s);
    QApplication::setQuitOnLastWindowClosed(false);
    // The session bus is connected on a thread meanwhile: the tray question at start is asked
    // over it, and connecting takes a few round trips.
    auto busConnecting = std::async(std::launch::async, [] { return QDBusConnection::sessionBus().isConnected(); });
    // Styles keep what they drew (button faces and the like) in Qt's shared pixmap cache, keyed
    // by the palette, which is new with every prompt: at Qt's default limit of 10 MB an instance
    // that runs all session long would grow by each prompt's drawings until the limit. A prompt
    // needs a few kilobytes of them.
    QPixmapCache::setCacheLimit(512);

    // The instance's own messages (refused links, a damaged settings file) go to the journal,
    // as the application's do.
    linux_desktop::LinuxLog log;
    LinkServer server(QString::fromStdString(*socketPath), log);
    switch (server.listen()) {
    case LinkServer::Listen::Listening:
        break;
    case LinkServer::Listen::AnotherInstance:
        // Another Corvane is the one, perhaps still starting: give it the links once it listens.
        // Only "nobody listens" is tried again; what reached it is never sent twice.
        for (int attempt = 0; attempt < 50; ++attempt) {
            handoff = handoff::handOff(*socketPath, request);
            if (handoff.outcome != handoff::HandoffOutcome::NoInstance)
                return handoff::reportHandoff(handoff, request.links.size());
            QThread::msleep(100);
        }
        std::fprintf(stderr, "Corvane is already running, but does not listen for links.\n");
        return 1;
    case LinkServer::Listen::Failed:
        std::fprintf(stderr, "Corvane can't listen for links: %s.\n",
                     qUtf8Printable(server.errorString()));
        return 1;
    }

    linux_desktop::QuitOnSignals quitOnSignals;
    // Started for links, as a login's first click starts it: while a long settings file is still
    // being read, the fonts their prompt lays out with are loaded (fontconfig's configuration and
    // the font list), which it would wait for later. A start without links (at login) leaves
    // them to the first prompt, and holds less while it waits.
    if (!commandLine.links.isEmpty()) {
        (void)QApplication::style();
        (void)QFontMetrics(QApplication::font()).height();
    }
    ReadAhead ahead = settingsReading.get();
    const bool firstRun = !ahead.reading.identity.exists;
    // The storage holds the values that were decoded, the very same, or none when they could
    // not be read (the file is then set aside), and the Store decodes what it holds instead.
    linux_desktop::PlistFileStorage storage(settingsFile, log, std::move(ahead.reading));
    // Opened only by the instance that listens: no other writes it.
    linux_desktop::LinkJournalFile journal(linux_desktop::LinkJournalFile::besideSettings(settingsFile), log);
    linux_desktop::LinuxPlatform desktop(handoffProgram());
    desktop.runningApplications().takeIndexReadAhead(std::move(indexReading));
    Application application(desktop.platform(), storage,
                            {.translucentWindows = desktop.session().windowsCanBeTranslucent(),
                             .showTrayIcon = true,
                             .firstRun = firstRun,
#ifdef CORVANE_WITH_UPDATE_FEED
                             .feedUpdateService = &FeedUpdateService::make,
#endif
                             .linkJournal = &journal,
                             .decodedSettings = ahead.decoded ? &*ahead.decoded : nullptr});
    // A settings file that can't be written is told once, not at every change.
    QObject::connect(&storage, &linux_desktop::PlistFileStorage::writeFailed, &application,
                     [&application, &storage](const QString& reason) {
                         application.settingsNotSaved(storage.filePath(), reason);
                     });
    QObject::connect(&storage, &linux_desktop::PlistFileStorage::written, &application, &Application::settingsSaved);
    // The file changed by another hand (restored from a backup, synced from another machine, or
    // imported by a Corvane from before imports were handed over): taken in as it lands.
    QObject::connect(&storage, &linux_desktop::PlistFileStorage::changedOnDisk, &application.store(), &Store::reload);
    QMetaObject::invokeMethod(&storage, [&storage] { storage.watchForChangesOnDisk(); }, Qt::QueuedConnection);
    application.listen(server, [&storage] { return storage.flush(); });
    busConnecting.wait();
    application.start();
    if (request.askNext)
        application.delegate().askNextLink();
    // The links of our own command line bring their browser forward with the token the
    // desktop gave this process, read before Qt could take it.
    // A link that an instance ended before confirming, given again, opens once: from the
    // journal, which start() has handed on.
    QStringList givenLinks;
    for (const QString& link : commandLine.links)
        if (!journal.claimLeftOver(link))
            givenLinks.append(link);
    application.openLinks(givenLinks, LinkServer::launcherChain(),
                          QString::fromStdString(request.activationToken),
                          LinkServer::parentWindowOf(QCoreApplication::applicationPid()));
    return app.exec();
}
