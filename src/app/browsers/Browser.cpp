#include "app/browsers/Browser.h"

namespace corvane {

std::optional<InstalledBrowser> Browser::installation() const {
    return platform_.workspace.installedBrowser(descriptor_.installations);
}

std::optional<QString> Browser::appURL() const {
    if (const auto installed = installation())
        return installed->applicationLocation;
    return std::nullopt;
}

QIcon Browser::icon() const {
    const auto location = appURL();
    return location ? platform_.workspace.icon(*location) : QIcon();
}

std::expected<void, Error> Browser::openWithoutProfile(const QList<Url>& urls,
                                                       const QString& activationToken) const {
    if (urls.isEmpty())
        return {};
    const auto location = appURL();
    if (!location)
        return std::unexpected(BrowserError::notInstalled(name()));
    QStringList links;
    links.reserve(urls.size());
    for (const Url& url : urls)
        links.append(url.absoluteString());
    OpenConfiguration configuration;
    configuration.activates = true;
    configuration.activationToken = activationToken;
    if (auto opened = platform_.workspace.openURLs(links, *location, configuration); !opened)
        return std::unexpected(opened.error());
    return {};
}

} // namespace corvane
