#include "app/Application.h"

#include "app/routing/SourceApplication.h"
#include "kit/SafariMenuText.h"
#include "platform/ipc/LinkServer.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace corvane {

Application::Application(Platform& platform, KeyValueStorage& defaults, Options options,
                         QObject* parent)
    : QObject(parent), platform_(platform), safariLog_(platform.log, u"Safari"_s),
      browsers_(platform, folderChooser_,
                [this] {
                    return SafariMenuText::localizedMenuTexts(
                        [this] { safariLog_.error(u"Safari.framework is not readable"_s); });
                }),
      // Before the user has chosen, the desktop decides which browsers are on.
      store_(defaults, browsers_.defaultEnabledBrowsers(platform.conventions)),
      prompt_(platform.eventState, platform.keyboardLayout, platform.conventions,
              options.translucentWindows),
      delegate_(platform, store_, browsers_, prompt_, alerts_) {
    if (options.showTrayIcon)
        makeTrayIcon();
}

Application::~Application() = default;

void Application::makeTrayIcon() {
    // Until the status menu arrives, a tray icon offers the way out.
    trayMenu_ = std::make_unique<QMenu>();
    connect(trayMenu_->addAction(u"Quit Corvane"_s), &QAction::triggered, qApp, &QApplication::quit);
    tray_ = std::make_unique<QSystemTrayIcon>(QIcon::fromTheme(u"web-browser"_s, QApplication::windowIcon()));
    tray_->setContextMenu(trayMenu_.get());
    tray_->setToolTip(u"Corvane"_s);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
}

void Application::start() { delegate_.refreshProfiles(); }

void Application::listen(LinkServer& server) {
    connect(&server, &LinkServer::linkReceived, this,
            [this](const IncomingLink& link) { openLinks({link.text}, link.senderChain); });
}

void Application::openLinks(const QStringList& links, const QList<qint64>& senderChain) {
    if (links.isEmpty())
        return;
    const auto source = sourceApplication(senderChain, platform_.runningApplications,
                                          platform_.workspace.mainBundleID());
    for (const QString& link : links)
        delegate_.handleGetURL({link, source});
}

} // namespace corvane
