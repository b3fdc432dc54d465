#include "BrowserRegistry.h"

#include "Store.h"

using namespace Qt::StringLiterals;

namespace corvane {

BrowserRegistry::BrowserRegistry(Platform& platform, FolderChooser& folderChooser,
                                 SafariBrowser::LocalizedMenuTexts safariMenuTexts)
    : safari_(platform, std::move(safariMenuTexts)), chrome_(platform, folderChooser),
      all_{&safari_, &chrome_} {}

Browser* BrowserRegistry::browser(const QString& id) const {
    for (Browser* browser : all_) {
        if (browser->id() == id)
            return browser;
    }
    return nullptr;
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
