#pragma once

#include "ChromeBrowser.h"
#include "SafariBrowser.h"

#include <QList>

namespace corvane {

class Store;

// The supported browsers, in their fixed order: Safari, then Chrome. Made once by the owner of
// the app's state and handed to whoever needs a browser.
class BrowserRegistry {
public:
    BrowserRegistry(Platform& platform, FolderChooser& folderChooser,
                    SafariBrowser::LocalizedMenuTexts safariMenuTexts);

    const QList<Browser*>& allBrowsers() const { return all_; }
    // The first browser with this id, or null.
    Browser* browser(const QString& id) const;

    SafariBrowser& safari() { return safari_; }
    ChromeBrowser& chrome() { return chrome_; }

private:
    SafariBrowser safari_;
    ChromeBrowser chrome_;
    QList<Browser*> all_;
};

// The name of a profile in menus and lists: its name, its detail in parentheses when the Store
// needs it to tell same-named profiles apart, and " – " and the browser's short name when more
// than one browser is on.
QString profileLabel(const BrowserProfile& profile, const Store& store,
                     const BrowserRegistry& browsers);

} // namespace corvane
