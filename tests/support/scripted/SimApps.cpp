#include "scripted/SimApps.h"

#include "scripted/SimClock.h"

#include <QIconEngine>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace corvane::sim {

namespace {

// A simulated app's icon: its file exists only in the simulated file system, so it is drawn as
// a tile of the app's own colour (an icon of a missing file is null from Qt 6.8 on).
class SimulatedIconEngine final : public QIconEngine {
public:
    explicit SimulatedIconEngine(QString path) : path_(std::move(path)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->fillRect(rect, QColor::fromHsv(int(qHash(path_) % 360), 160, 200));
    }
    QIconEngine* clone() const override { return new SimulatedIconEngine(path_); }
    QString key() const override { return u"corvane-simulated"_s; }

private:
    QString path_;
};

QIcon simulatedIcon(const QString& path) { return QIcon(new SimulatedIconEngine(path)); }

} // namespace

SimApps::SimApps(SimClock& clock, std::function<QString()> home, SimAppsShape shape)
    : home_(std::move(home)), shape_(std::move(shape)), clock_(clock) {}

const InstalledApp* SimApps::byLocation(const QString& location) const {
    for (const InstalledApp& app : installed_) {
        if (app.location == location)
            return &app;
    }
    return nullptr;
}

InstalledApp* SimApps::installed(const QString& applicationID) {
    for (InstalledApp& app : installed_) {
        if (app.applicationID == applicationID)
            return &app;
    }
    return nullptr;
}

std::optional<QString> SimApps::applicationLocation(const QString& applicationID) {
    if (const InstalledApp* app = installed(applicationID))
        return app->location;
    return std::nullopt;
}

std::optional<InstalledBrowser> SimApps::installedBrowser(const BrowserInstallations& installations) {
    ++installationLookups_;
    const QString home = home_();
    return installedAmong(
        shape_.linuxDesktop ? installations.linuxDesktop : installations.mac,
        [this](const QString& id) { return applicationLocation(id); }, home, home + u'/' + shape_.configFolder);
}

QIcon SimApps::icon(const QString& applicationLocation) {
    const InstalledApp* app = byLocation(applicationLocation);
    if (!app || app->iconPath.isEmpty())
        return {};
    return simulatedIcon(app->iconPath);
}

QString SimApps::displayName(const QString& applicationLocation) {
    const InstalledApp* app = byLocation(applicationLocation);
    if (!app)
        return {};
    // A desktop entry's Name; on the Mac the file manager's name of the bundle, its folder
    // name, extension included.
    if (shape_.linuxDesktop)
        return app->name;
    return applicationLocation.section(u'/', -1, -1, QString::SectionSkipEmpty);
}

qint64 SimApps::launch(const InstalledApp& app,
                       std::optional<std::chrono::nanoseconds> launchTime) {
    const qint64 pid = nextPid_++;
    running_.append(Running{pid, app.applicationID, clock_.now(), launchTime});
    // Copies: a callback may install or start more applications.
    const auto callbacks = startCallbacks_;
    for (const auto& callback : callbacks)
        callback(app.applicationID, pid);
    return pid;
}

QCoro::Task<std::expected<void, PlatformError>>
SimApps::openApplication(QString applicationLocation, OpenConfiguration configuration) {
    launches_.append(LaunchRecord{applicationLocation, configuration});
    const InstalledApp* app = byLocation(applicationLocation);
    if (!app)
        co_return std::unexpected(shape_.notFound);
    if (app->launchError)
        co_return std::unexpected(*app->launchError);
    qint64 pid = 0;
    const auto running = withApplicationID(app->applicationID);
    if (configuration.createsNewApplicationInstance || running.isEmpty())
        pid = launch(*app, app->launchTime);
    else
        pid = running.first().pid;
    if (configuration.activates)
        activate(pid);
    co_return {};
}

QCoro::Task<std::expected<void, PlatformError>>
SimApps::openURLs(QStringList urls, QString applicationLocation, OpenConfiguration configuration) {
    urlOpens_.append(UrlOpenRecord{urls, applicationLocation, configuration});
    const InstalledApp* app = byLocation(applicationLocation);
    if (!app)
        co_return std::unexpected(shape_.notFound);
    if (app->launchError)
        co_return std::unexpected(*app->launchError);
    if (withApplicationID(app->applicationID).isEmpty())
        launch(*app, app->launchTime);
    co_return {};
}

bool SimApps::openURL(const QUrl& url) {
    openedURLs_.append(url);
    return url.isValid() && !url.scheme().isEmpty();
}

std::optional<QString> SimApps::applicationToOpen(const QUrl& url) {
    const auto it = defaultHandlers_.constFind(url.scheme().toLower());
    if (it == defaultHandlers_.constEnd() || (*it != mainApplicationID() && !installed(*it)))
        return std::nullopt;
    return *it;
}

QCoro::Task<std::expected<void, PlatformError>>
SimApps::setDefaultApplication(QString applicationLocation, QString scheme) {
    if (defaultHandlerError_)
        co_return std::unexpected(*defaultHandlerError_);
    if (refusedDefaultSchemes.contains(scheme.toLower()))
        co_return std::unexpected(shape_.refused);
    QString applicationID;
    if (applicationLocation == mainApplicationLocation())
        applicationID = mainApplicationID();
    else if (const InstalledApp* app = byLocation(applicationLocation))
        applicationID = app->applicationID;
    else
        co_return std::unexpected(shape_.notFound);
    defaultHandlers_.insert(scheme.toLower(), applicationID);
    co_return {};
}

RunningApplication SimApps::snapshot(const Running& running) const {
    RunningApplication app;
    app.pid = running.pid;
    app.applicationID = running.applicationID;
    for (const InstalledApp& installed : installed_) {
        if (installed.applicationID == running.applicationID) {
            app.localizedName = installed.name;
            if (!installed.iconPath.isEmpty())
                app.icon = simulatedIcon(installed.iconPath);
        }
    }
    app.isFinishedLaunching =
        running.launchTime.has_value() && clock_.now() >= running.startedAt + *running.launchTime;
    return app;
}

QList<RunningApplication> SimApps::withApplicationID(const QString& applicationID) {
    QList<RunningApplication> list;
    for (const Running& running : running_) {
        if (running.applicationID == applicationID)
            list.append(snapshot(running));
    }
    return list;
}

std::optional<RunningApplication> SimApps::withPid(qint64 pid) {
    for (const Running& running : running_) {
        if (running.pid == pid)
            return snapshot(running);
    }
    return std::nullopt;
}

bool SimApps::activate(qint64 pid) {
    if (!withPid(pid))
        return false;
    activations_.append(pid);
    frontmost_ = pid;
    return true;
}

void SimApps::install(InstalledApp app) {
    uninstall(app.applicationID);
    installed_.append(std::move(app));
}

void SimApps::uninstall(const QString& applicationID) {
    installed_.removeIf([&](const InstalledApp& app) { return app.applicationID == applicationID; });
}

qint64 SimApps::start(const QString& applicationID) {
    const InstalledApp* app = installed(applicationID);
    if (!app)
        qFatal("SimApps::start: %s is not installed", qUtf8Printable(applicationID));
    return launch(*app, std::chrono::nanoseconds(0));
}

void SimApps::quit(qint64 pid) {
    for (qsizetype i = 0; i < running_.size(); ++i) {
        if (running_[i].pid != pid)
            continue;
        const QString applicationID = running_[i].applicationID;
        running_.removeAt(i);
        if (frontmost_ == pid)
            frontmost_.reset();
        const auto callbacks = quitCallbacks_;
        for (const auto& callback : callbacks)
            callback(applicationID, pid);
        return;
    }
}

void SimApps::setDefaultHandler(const QString& scheme, const QString& applicationID) {
    defaultHandlers_.insert(scheme.toLower(), applicationID);
}

} // namespace corvane::sim
