#include "app/browsers/Browser.h"

using namespace Qt::StringLiterals;

namespace corvane {

QCoro::Task<bool> Browser::prepareProfiles(bool) { co_return false; }

QString Browser::instanceLock(const BrowserProfile&) const { return {}; }

void Browser::locate() {
    installation_ = platform_.workspace.installedBrowser(descriptor_.installations);
}

void Browser::locateIfGone() {
    if (installation_ && *installation_ && !platform_.workspace.isStillThere((*installation_)->applicationLocation))
        locate();
}

const std::optional<InstalledBrowser>& Browser::installation() const {
    if (!installation_)
        installation_ = platform_.workspace.installedBrowser(descriptor_.installations);
    return *installation_;
}

std::optional<QString> Browser::appURL() const {
    if (const auto& installed = installation())
        return installed->applicationLocation;
    return std::nullopt;
}

QIcon Browser::icon() const {
    const auto location = appURL();
    return location ? platform_.workspace.icon(*location) : QIcon();
}

QString Browser::dataFolder() const {
    const auto& installed = installation();
    return installed ? installed->dataFolder : QString();
}

std::expected<QByteArray, Error> Browser::readDataFile(const QString& name) const {
    // The program and the folder come from one installation: never another one's profiles.
    const auto& installed = installation();
    if (!installed)
        return std::unexpected(BrowserError::notInstalled(this->name()));
    if (installed->dataFolder.isEmpty())
        return std::unexpected(BrowserError::noProfiles(this->name()));
    auto bytes = platform_.fileSystem.readAll(installed->dataFolder + name);
    if (!bytes) {
        if (bytes.error().reason == FileReadError::Reason::noPermission)
            return std::unexpected(BrowserError::accessDenied(this->name(), platform_.conventions));
        return std::unexpected(BrowserError::noProfiles(this->name()));
    }
    return std::move(*bytes);
}

QCoro::Task<std::expected<void, Error>> Browser::launch(QStringList arguments,
                                                        QString activationToken,
                                                        bool privateWindow,
                                                        QString instanceLock) const {
    const auto location = appURL();
    if (!location)
        co_return std::unexpected(BrowserError::notInstalled(name()));
    OpenConfiguration configuration;
    configuration.createsNewApplicationInstance = true;
    configuration.activates = true;
    configuration.activationToken = std::move(activationToken);
    configuration.arguments = std::move(arguments);
    configuration.instanceLock = std::move(instanceLock);
    if (privateWindow)
        configuration.privateWindowSwitch = descriptor_.privateSwitch;
    const auto launched = co_await platform_.workspace.openApplication(*location, configuration);
    if (!launched)
        co_return std::unexpected(launched.error());
    co_return {};
}

QCoro::Task<std::expected<void, Error>> Browser::openWithoutProfile(QList<Url> urls,
                                                                    QString activationToken) const {
    if (urls.isEmpty())
        co_return {};
    const auto location = appURL();
    if (!location)
        co_return std::unexpected(BrowserError::notInstalled(name()));
    QStringList links;
    links.reserve(urls.size());
    for (const Url& url : urls)
        links.append(url.absoluteString());
    OpenConfiguration configuration;
    configuration.activates = true;
    configuration.activationToken = std::move(activationToken);
    configuration.instanceLock = instanceLock({});
    if (auto opened = co_await platform_.workspace.openURLs(links, *location, configuration); !opened)
        co_return std::unexpected(opened.error());
    co_return {};
}

} // namespace corvane
