// Corvane: takes every link the desktop hands it and opens it in the right browser profile.
#include "AppDelegate.h"
#include "BrowserRegistry.h"
#include "FileDialogFolderChooser.h"
#include "LinkServer.h"
#include "Compositor.h"
#include "LinuxPlatform.h"
#include "MessageBoxAlerts.h"
#include "PlistFileStorage.h"
#include "PromptController.h"
#include "QuitOnSignals.h"
#include "SafariMenuText.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>

#include <cstdio>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Every argument after the program's own is a link; "--" only ends Qt's options.
QStringList linksFrom(const QStringList& arguments) {
    QStringList links = arguments.mid(1);
    links.removeAll(u"--"_s);
    return links;
}

// The links as given, before Qt has looked at the command line. Text starting with "-" is
// never a link (and may be an option of Qt's).
QStringList rawLinks(int argc, char** argv) {
    QStringList links;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!argument.startsWith(u'-'))
            links.append(argument);
    }
    return links;
}

// The application the user clicked in: the nearest process up the chain that the desktop
// knows as an application other than Corvane itself.
std::optional<qint64> sourceOf(const QList<qint64>& chain, Platform& platform) {
    const QString self = platform.workspace.mainBundleID();
    for (const qint64 pid : chain) {
        const auto app = platform.runningApplications.withPid(pid);
        if (app && app->bundleID && *app->bundleID != self)
            return pid;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // A second Corvane hands its links to the first and is done, before it pays for a
    // connection to the display.
    if (const QStringList links = rawLinks(argc, argv); !links.isEmpty() && LinkServer::forward(links))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Corvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(u"corvane"_s);
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList links = linksFrom(QApplication::arguments());
    if (LinkServer::forward(links))
        return 0; // another instance started meanwhile
    LinkServer server;
    if (!server.listen()) {
        // Another Corvane is the one, perhaps still starting: give it the links.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (LinkServer::forward(links))
                return 0;
            QThread::msleep(100);
        }
        std::fprintf(stderr, "Corvane is already running, but did not take the links.\n");
        return 1;
    }

    QuitOnSignals quitOnSignals;
    PlistFileStorage storage(PlistFileStorage::defaultFilePath());
    linux_desktop::LinuxPlatform desktop(QCoreApplication::applicationFilePath());
    Platform& platform = desktop.platform();
    FileDialogFolderChooser folderChooser;
    const Logger safariLog(platform.log, u"com.nerlo.corvane"_s, u"Safari"_s);
    BrowserRegistry browsers(platform, folderChooser, [&safariLog] {
        return SafariMenuText::localizedMenuTexts([&] { safariLog.error(u"Safari.framework is not readable"_s); });
    });
    PromptController prompt(platform.eventState, platform.keyboardLayout, windowsCanBeTranslucent());
    MessageBoxAlerts alerts;
    AppDelegate delegate(platform, storage, browsers, prompt, alerts);

    QObject::connect(&server, &LinkServer::linkReceived, &delegate, [&](const IncomingLink& link) {
        delegate.handleGetURL({link.text, sourceOf(link.senderChain, platform)});
    });

    // Until the status menu arrives, a tray icon offers the way out.
    QSystemTrayIcon tray(QIcon::fromTheme(u"web-browser"_s, QApplication::windowIcon()));
    QMenu menu;
    QObject::connect(menu.addAction(u"Quit Corvane"_s), &QAction::triggered, &app, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip(u"Corvane"_s);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();

    delegate.refreshProfiles();
    const QList<qint64> launcher = LinkServer::launcherChain();
    for (const QString& link : links)
        delegate.handleGetURL({link, sourceOf(launcher, platform)});
    return app.exec();
}
