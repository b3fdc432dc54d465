#pragma once

#include "platform/RunningApplications.h"
#include "platform/Workspace.h"

#include <QList>
#include <QMap>

#include <chrono>
#include <functional>
#include <optional>

namespace corvane::sim {

class SimClock;

// An application the simulated system knows.
struct InstalledApp {
    QString applicationID;
    QString location;  // such as "/Applications/Safari.app", "/usr/share/applications/firefox.desktop"
    QString name;
    QString iconPath;  // an image file for its icon; none gives a null icon
    // How long a launch takes to finish; none: it never finishes.
    std::optional<std::chrono::nanoseconds> launchTime = std::chrono::milliseconds(0);
    // When set, every launch request fails with this error.
    std::optional<PlatformError> launchError;
};

// One launch request, as the system received it.
struct LaunchRecord {
    QString location;
    OpenConfiguration configuration;
    friend bool operator==(const LaunchRecord&, const LaunchRecord&) = default;
};

// One request to open links with an application.
struct UrlOpenRecord {
    QStringList urls;
    QString location;
    OpenConfiguration configuration;
    friend bool operator==(const UrlOpenRecord&, const UrlOpenRecord&) = default;
};

// How a system names and finds applications: the Mac's bundles, or Linux's desktop entries.
struct SimAppsShape {
    // Which of a browser's installations this system lists, and where under the home the
    // user's configuration is (the Mac's Preferences, Linux's $XDG_CONFIG_HOME).
    bool linuxDesktop = false;
    QString configFolder = QStringLiteral("Library/Preferences");
    // Corvane itself, as the default handler of links.
    QString mainApplicationID = QStringLiteral("com.nerlo.corvane");
    QString mainApplicationLocation = QStringLiteral("/Applications/Corvane.app");
    // What an open of an application that isn't there fails with.
    PlatformError notFound{QStringLiteral("NSCocoaErrorDomain"), 4,
                           QStringLiteral("The application can’t be found.")};
    // What a refused change of a scheme's handler fails with.
    PlatformError refused{QStringLiteral("NSOSStatusErrorDomain"), -54, QStringLiteral("The change was refused.")};
};

// The system's applications, installed and running: Launch Services on the simulated Mac, the
// desktop entries and processes of the Linux test desktop.
class SimApps final : public Workspace, public RunningApplications {
public:
    // `home` gives the simulated user's home folder, where browsers keep their data.
    SimApps(SimClock& clock, std::function<QString()> home, SimAppsShape shape = {});

    // Workspace
    std::optional<QString> applicationLocation(const QString& applicationID) override;
    std::optional<InstalledBrowser> installedBrowser(const BrowserInstallations& installations) override;
    QIcon icon(const QString& applicationLocation) override;
    QString displayName(const QString& applicationLocation) override;
    std::optional<QString> defaultBrowserCaveat() override { return caveat; }
    // What defaultBrowserCaveat() says.
    std::optional<QString> caveat;
    QCoro::Task<std::expected<void, PlatformError>>
    openApplication(QString applicationLocation, OpenConfiguration configuration) override;
    QCoro::Task<std::expected<void, PlatformError>>
    openURLs(QStringList urls, QString applicationLocation, OpenConfiguration configuration) override;
    bool openURL(const QUrl& url) override;
    std::optional<QString> applicationToOpen(const QUrl& url) override;
    QCoro::Task<std::expected<void, PlatformError>>
    setDefaultApplication(QString applicationLocation, QString scheme) override;
    QString mainApplicationID() const override { return shape_.mainApplicationID; }
    QString mainApplicationLocation() const override { return shape_.mainApplicationLocation; }

    // RunningApplications
    QList<RunningApplication> withApplicationID(const QString& applicationID) override;
    std::optional<RunningApplication> withPid(qint64 pid) override;
    bool activate(qint64 pid) override;

    // Control side.
    void install(InstalledApp app);
    void uninstall(const QString& applicationID);
    InstalledApp* installed(const QString& applicationID);
    // Starts an application as the user would; it has finished launching at once. Gives its
    // process identifier.
    qint64 start(const QString& applicationID);
    void quit(qint64 pid);
    void setDefaultHandler(const QString& scheme, const QString& applicationID);
    void setDefaultHandlerChangeError(std::optional<PlatformError> error) {
        defaultHandlerError_ = std::move(error);
    }
    // Changes of these schemes' handlers fail (as a refused change does).
    QStringList refusedDefaultSchemes;
    // Called whenever an application starts running (the simulated Safari listens).
    void onStart(std::function<void(const QString& applicationID, qint64 pid)> callback) {
        startCallbacks_.append(std::move(callback));
    }
    void onQuit(std::function<void(const QString& applicationID, qint64 pid)> callback) {
        quitCallbacks_.append(std::move(callback));
    }

    const QList<LaunchRecord>& launches() const { return launches_; }
    const QList<UrlOpenRecord>& urlOpens() const { return urlOpens_; }
    const QList<QUrl>& openedURLs() const { return openedURLs_; }
    const QList<qint64>& activations() const { return activations_; }
    // How often a browser's installation was looked for.
    int installationLookups() const { return installationLookups_; }
    // The running application with this pid is the frontmost one.
    std::optional<qint64> frontmost() const { return frontmost_; }

private:
    std::function<QString()> home_;
    SimAppsShape shape_;
    struct Running {
        qint64 pid;
        QString applicationID;
        std::chrono::nanoseconds startedAt;
        std::optional<std::chrono::nanoseconds> launchTime;
    };

    const InstalledApp* byLocation(const QString& location) const;
    RunningApplication snapshot(const Running& running) const;
    qint64 launch(const InstalledApp& app, std::optional<std::chrono::nanoseconds> launchTime);

    SimClock& clock_;
    QList<InstalledApp> installed_;
    QList<Running> running_;
    qint64 nextPid_ = 500;
    std::optional<qint64> frontmost_;
    QMap<QString, QString> defaultHandlers_;
    std::optional<PlatformError> defaultHandlerError_;
    QList<LaunchRecord> launches_;
    QList<UrlOpenRecord> urlOpens_;
    QList<QUrl> openedURLs_;
    QList<qint64> activations_;
    int installationLookups_ = 0;
    QList<std::function<void(const QString&, qint64)>> startCallbacks_;
    QList<std::function<void(const QString&, qint64)>> quitCallbacks_;
};

} // namespace corvane::sim
