#include "app/browsers/BrowserRegistry.h"

#include "app/browsers/FirefoxBrowser.h"
#include "kit/Store.h"

using namespace Qt::StringLiterals;

namespace corvane {

BrowserRegistry::BrowserRegistry(Platform& platform, FolderChooser& folderChooser,
                                 SafariBrowser::LocalizedMenuTexts safariMenuTexts,
                                 const QList<BrowserDescriptor>& descriptors) {
    for (const BrowserDescriptor& descriptor : descriptors) {
        switch (descriptor.format) {
        case BrowserDescriptor::ProfileFormat::safariMenus: {
            auto safari = std::make_unique<SafariBrowser>(platform, safariMenuTexts, descriptor);
            if (!safari_)
                safari_ = safari.get();
            owned_.push_back(std::move(safari));
            break;
        }
        case BrowserDescriptor::ProfileFormat::chromiumLocalState:
            owned_.push_back(std::make_unique<ChromeBrowser>(platform, folderChooser, descriptor));
            break;
        case BrowserDescriptor::ProfileFormat::firefoxProfilesIni:
            owned_.push_back(std::make_unique<FirefoxBrowser>(platform, descriptor));
            break;
        }
        all_.append(owned_.back().get());
    }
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
