#pragma once

#include "app/browsers/BrowserDescriptor.h"
#include "app/browsers/ChromeBrowser.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class Store;

// The supported browsers, one per descriptor that this desktop can serve, in the descriptors'
// order (Safari, then Chrome, then the others). Made once by the application root and handed to
// whoever needs a browser.
class BrowserRegistry {
public:
    // Makes the browser of a descriptor whose profile format needs what only some desktops
    // have (Safari's menus need the Mac's automation); null when it can't.
    using BrowserMaker = std::function<std::unique_ptr<Browser>(const BrowserDescriptor&)>;

    // Chromium's and Firefox's formats are read everywhere; a descriptor of any other format
    // is served by `maker`, or left out.
    BrowserRegistry(Platform& platform, FolderChooser& folderChooser, const BrowserMaker& maker = {},
                    const QList<BrowserDescriptor>& descriptors = supportedBrowsers());
    ~BrowserRegistry();

    const QList<Browser*>& allBrowsers() const { return all_; }
    // The first browser with this id, or null.
    Browser* browser(const QString& id) const;
    // Looks for every browser's installation again (see Browser::locate).
    void locateAll();

    // The browsers that are on before the user has chosen: the desktop's own (Safari on the
    // Mac), or every installed one in registry order where the desktop says so.
    QStringList defaultEnabledBrowsers(const DesktopConventions& conventions) const;

private:
    std::vector<std::unique_ptr<Browser>> owned_;
    QList<Browser*> all_;
    bool locatedBefore_ = false;
};

// The name of a profile in menus and lists: its name, its detail in parentheses when the Store
// needs it to tell same-named profiles apart, and " – " and the browser's short name when more
// than one browser is on.
QString profileLabel(const BrowserProfile& profile, const Store& store,
                     const BrowserRegistry& browsers);

} // namespace corvane
