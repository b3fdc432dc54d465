#pragma once

#include "platform/BrowserInstallation.h"
#include "platform/PlatformError.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace corvane {

// How to open an application: the arguments reach its process as a list, one element per
// argument, never through a shell.
struct OpenConfiguration {
    bool activates = true;
    bool createsNewApplicationInstance = false;
    QStringList arguments;
    // The desktop's token for bringing the opened application's window to the front (an XDG
    // activation token, or an X11 startup id); empty when the request came with none.
    QString activationToken;
    // Set when `arguments` open a private window with this switch of the application's. Where
    // the application's own entry has a command for a private window, that command starts it
    // with the arguments less this switch, which it brings itself.
    QString privateWindowSwitch;
    // Where the application shows that the program just started has become its running
    // instance: a symbolic link pointed at a text that ends in the instance's process id
    // ("host-1234", "127.0.0.1:+1234"), as Chromium's SingletonLock and a Firefox profile's
    // lock are. Empty where there is none to look at.
    QString instanceLock;

    friend bool operator==(const OpenConfiguration&, const OpenConfiguration&) = default;
};

// Finding, opening and choosing applications. An application is named by its application id (a
// bundle id on the Mac, a desktop entry id on Linux) and located by a path (an app bundle, or a
// desktop entry file).
class Workspace {
public:
    virtual ~Workspace() = default;

    // The application's location, or none when the system knows no such application.
    virtual std::optional<QString> applicationLocation(const QString& applicationID) = 0;
    // The first of a browser's installations on this desktop that the machine has; its program
    // and its data folder always belong together.
    virtual std::optional<InstalledBrowser> installedBrowser(const BrowserInstallations& installations) = 0;
    // Whether the application at a location is still there (a browser uninstalled while
    // Corvane runs is not): one look at that location, nothing looked up again.
    virtual bool isStillThere(const QString& applicationLocation) { return !displayName(applicationLocation).isEmpty(); }
    // The icon of the application at a location; a null icon when there is none.
    virtual QIcon icon(const QString& applicationLocation) = 0;
    // The name the file manager shows for the application at a location ("Mail.app" on the
    // Mac, the desktop entry's Name on Linux); empty when there is nothing there.
    virtual QString displayName(const QString& applicationLocation) = 0;

    // Launches (or, without a new instance, reuses) the application and completes when the
    // system has handled the request: the application has the arguments, or failed to take
    // them.
    virtual QCoro::Task<std::expected<void, PlatformError>>
    openApplication(QString applicationLocation, OpenConfiguration configuration) = 0;
    // Hands links (their exact texts) to an application, completing as `openApplication` does.
    virtual QCoro::Task<std::expected<void, PlatformError>>
    openURLs(QStringList urls, QString applicationLocation, OpenConfiguration configuration) = 0;
    // Opens a URL with its default handler (System Settings links and the like).
    virtual bool openURL(const QUrl& url) = 0;

    // The id of the application that opens links like this one, or none.
    virtual std::optional<QString> applicationToOpen(const QUrl& url) = 0;
    // Makes the application at a location the default handler of a URL scheme.
    virtual QCoro::Task<std::expected<void, PlatformError>>
    setDefaultApplication(QString applicationLocation, QString scheme) = 0;
    // Why links could still go past the default web browser on this desktop, or why making
    // it the default may not last; none when nothing stands in the way.
    virtual std::optional<QString> defaultBrowserCaveat() = 0;

    // Why the entry the desktop starts this application by can't start it (it names a program
    // that is gone); none when it can, or where there is no such entry to judge.
    virtual std::optional<QString> ownEntryProblem() { return std::nullopt; }
    // The files and folders whose change may change that answer (the entry, the program it
    // starts and the folders they are in), to be watched while it is shown; none where there
    // is no entry to judge.
    virtual QStringList ownEntryPaths() { return {}; }

    // This application’s own id and location.
    virtual QString mainApplicationID() const = 0;
    virtual QString mainApplicationLocation() const = 0;
};

} // namespace corvane
