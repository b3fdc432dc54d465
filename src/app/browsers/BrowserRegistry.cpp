#include "app/browsers/BrowserRegistry.h"

#include "app/browsers/FirefoxBrowser.h"
#include "kit/Store.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

namespace corvane {

BrowserRegistry::BrowserRegistry(Platform& platform, FolderChooser& folderChooser,
                                 const BrowserMaker& maker,
                                 const QList<BrowserDescriptor>& descriptors) {
    for (const BrowserDescriptor& descriptor : descriptors) {
        std::unique_ptr<Browser> made;
        switch (descriptor.format) {
        case BrowserDescriptor::ProfileFormat::chromiumLocalState:
            made = std::make_unique<ChromeBrowser>(platform, folderChooser, descriptor);
            break;
        case BrowserDescriptor::ProfileFormat::firefoxProfilesIni:
            made = std::make_unique<FirefoxBrowser>(platform, descriptor);
            break;
        default:
            if (maker)
                made = maker(descriptor);
            break;
        }
        if (!made)
            continue;
        all_.append(made.get());
        owned_.push_back(std::move(made));
    }
}

void BrowserRegistry::locateAll() {
    // Looking again, the icon theme's answers go too: Qt keeps them, so a browser installed
    // since would show no icon. (Setting the same paths drops what Qt kept.)
    if (locatedBefore_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths());
    locatedBefore_ = true;
    for (Browser* browser : all_)
        browser->locate();
}

BrowserRegistry::~BrowserRegistry() = default;

Browser* BrowserRegistry::browser(const QString& id) const {
    for (Browser* browser : all_) {
        if (browser->id() == id)
            return browser;
    }
    return nullptr;
}

QStringList BrowserRegistry::defaultEnabledBrowsers(const DesktopConventions& conventions) const {
    if (!conventions.enablesEveryInstalledBrowser)
        return {BrowserProfile::safariBrowserID};
    QStringList installed;
    for (const Browser* browser : all_) {
        if (browser->isInstalled())
            installed.append(browser->id());
    }
    return installed;
}

QString profileLabel(const BrowserProfile& profile, const Store& store,
                     const BrowserRegistry& browsers) {
    QString label = profile.name;
    if (const auto detail = store.distinguishingDetail(profile))
        label += u" ("_s + *detail + u')';
    if (store.enabledBrowsers().size() > 1) {
        if (const Browser* browser = browsers.browser(profile.browserID))
            label += u" – "_s + browser->shortName();
    }
    return label;
}

} // namespace corvane
