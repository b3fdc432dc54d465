#pragma once

#include "app/browsers/BrowserDescriptor.h"
#include "app/browsers/ChromeBrowser.h"
#include "app/browsers/SafariBrowser.h"

#include <QList>

#include <memory>
#include <vector>

namespace corvane {

class Store;

// The supported browsers, one per descriptor, in the descriptors' order (Safari, then Chrome,
// then the others). Made once by the application root and handed to whoever needs a browser.
class BrowserRegistry {
public:
    BrowserRegistry(Platform& platform, FolderChooser& folderChooser,
                    SafariBrowser::LocalizedMenuTexts safariMenuTexts,
                    const QList<BrowserDescriptor>& descriptors = supportedBrowsers());
    ~BrowserRegistry();

    const QList<Browser*>& allBrowsers() const { return all_; }
    // The first browser with this id, or null.
    Browser* browser(const QString& id) const;
    // Safari, or null when the registry has none.
    SafariBrowser* safari() const { return safari_; }

    // The browsers that are on before the user has chosen: the desktop's own (Safari on the
    // Mac), or every installed one in registry order where the desktop says so.
    QStringList defaultEnabledBrowsers(const DesktopConventions& conventions) const;

private:
    std::vector<std::unique_ptr<Browser>> owned_;
    QList<Browser*> all_;
    SafariBrowser* safari_ = nullptr;
};

// The name of a profile in menus and lists: its name, its detail in parentheses when the Store
// needs it to tell same-named profiles apart, and " – " and the browser's short name when more
// than one browser is on.
QString profileLabel(const BrowserProfile& profile, const Store& store,
                     const BrowserRegistry& browsers);

} // namespace corvane
