// Corvane: takes every link the desktop hands it and opens it in the right browser profile.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "kit/PlistFileStorage.h"
#include "kit/QuitOnSignals.h"
#include "platform/ipc/LinkServer.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace corvane;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    // A second Corvane hands its links to the first and is done, before it pays for a
    // connection to the display.
    if (!commandLine.links.isEmpty() && LinkServer::forward(commandLine.links))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Corvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(u"corvane"_s);
    QApplication::setQuitOnLastWindowClosed(false);

    if (LinkServer::forward(commandLine.links))
        return 0; // another instance started meanwhile
    LinkServer server;
    switch (server.listen()) {
    case LinkServer::Listen::Listening:
        break;
    case LinkServer::Listen::AnotherInstance:
        // Another Corvane is the one, perhaps still starting: give it the links.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (LinkServer::forward(commandLine.links))
                return 0;
            QThread::msleep(100);
        }
        std::fprintf(stderr, "Corvane is already running, but did not take the links.\n");
        return 1;
    case LinkServer::Listen::Failed:
        std::fprintf(stderr, "Corvane can't take links safely: %s.\n",
                     qUtf8Printable(server.errorString()));
        return 1;
    }

    QuitOnSignals quitOnSignals;
    const QString settingsFile = linux_desktop::LinuxPlatform::settingsFilePath();
    const bool firstRun = !QFileInfo::exists(settingsFile);
    PlistFileStorage storage(settingsFile);
    linux_desktop::LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    Application application(desktop.platform(), storage,
                            {.translucentWindows = desktop.session().windowsCanBeTranslucent(),
                             .showTrayIcon = true,
                             .firstRun = firstRun});
    application.listen(server);
    application.start();
    application.openLinks(commandLine.links, LinkServer::launcherChain());
    return app.exec();
}
