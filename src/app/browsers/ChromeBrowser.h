#pragma once

#include "app/browsers/Browser.h"
#include "app/browsers/FolderChooser.h"
#include "platform/Log.h"

namespace corvane {

// A browser of the Chromium family (Google Chrome first): profiles from its "Local State"
// file, links opened by launching it with the profile's directory.
class ChromeBrowser final : public Browser {
public:
    ChromeBrowser(Platform& platform, FolderChooser& folderChooser, BrowserDescriptor descriptor);

    std::expected<QList<BrowserProfile>, Error> profiles() override;
    QCoro::Task<std::expected<void, Error>> open(Url url, BrowserProfile profile,
                                                 OpenOptions options, QString activationToken) override;
    QCoro::Task<bool> requestAccess() override;
    // Every profile of one data folder shares one running instance, which holds its
    // "SingletonLock".
    QString instanceLock(const BrowserProfile& profile) const override;

    // The command line for one link: the profile directory as one argument, then
    // "--new-window" when asked, the browser's `privateSwitch` for a private window, then the
    // link's exact text.
    static QStringList arguments(const Url& url, const BrowserProfile& profile, OpenOptions options,
                                 const QString& privateSwitch);

private:
    FolderChooser& folderChooser_;
    Logger log_;
};

} // namespace corvane
