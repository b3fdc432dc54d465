#pragma once

#include "Browser.h"
#include "FolderChooser.h"
#include "Log.h"

namespace corvane {

// Google Chrome: profiles from its "Local State" file, links opened by launching it with the
// profile's directory.
class ChromeBrowser final : public Browser {
public:
    inline static const QString bundleID = QStringLiteral("com.google.Chrome");

    // The data folder is where the platform says Chrome keeps its data.
    ChromeBrowser(Platform& platform, FolderChooser& folderChooser);

    QString id() const override { return bundleID; }
    QString name() const override { return QStringLiteral("Google Chrome"); }
    QString shortName() const override { return QStringLiteral("Chrome"); }
    // The folder holding "Local State", ending in a slash.
    const QString& dataFolder() const { return dataFolder_; }

    std::expected<QList<BrowserProfile>, Error> profiles() override;
    QCoro::Task<std::expected<void, Error>> open(Url url, BrowserProfile profile,
                                                 bool newWindow) override;
    bool requestAccess() override;

    // Chrome's command line for one link: the profile directory as one argument, then
    // "--new-window" when asked, then the link's exact text.
    static QStringList arguments(const Url& url, const BrowserProfile& profile, bool newWindow);

private:
    FolderChooser& folderChooser_;
    QString dataFolder_;
    Logger log_;
};

} // namespace corvane
