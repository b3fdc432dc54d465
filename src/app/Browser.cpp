#include "Browser.h"

namespace corvane {

std::optional<QString> Browser::appURL() const {
    return platform_.workspace.applicationLocation(id());
}

QIcon Browser::icon() const {
    const auto location = appURL();
    return location ? platform_.workspace.icon(*location) : QIcon();
}

void Browser::openWithoutProfile(const QList<Url>& urls) const {
    const auto location = appURL();
    if (!location || urls.isEmpty())
        return;
    QStringList links;
    links.reserve(urls.size());
    for (const Url& url : urls)
        links.append(url.absoluteString());
    OpenConfiguration configuration;
    configuration.activates = true;
    // Nobody waits for the outcome: the user sees the browser come up, or not.
    (void)platform_.workspace.openURLs(links, *location, configuration);
}

} // namespace corvane
