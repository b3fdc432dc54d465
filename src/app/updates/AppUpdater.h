#pragma once

#include "app/updates/UpdateService.h"
#include "app/updates/UpdaterDelegate.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace corvane {

class AppInfo;

// The update service's state as an observable model for the status menu and the Updates tab,
// and the version of an update found in the background that the menu offers. Observers hear
// of a field only when its value really changes.
class AppUpdater final : public QObject {
    Q_OBJECT
public:
    // Starts `controller` at once with a delegate reading the feed of `info`'s major version.
    // The controller must outlive this object.
    AppUpdater(UpdateService& controller, const AppInfo& info, QObject* parent = nullptr);
    // The same with the feed's address given.
    AppUpdater(UpdateService& controller, const QString& feedURL, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool checksAutomatically() const { return checksAutomatically_; }
    bool downloadsAutomatically() const { return downloadsAutomatically_; }
    bool allowsAutomaticDownloads() const { return allowsAutomaticDownloads_; }
    const std::optional<QString>& pendingUpdateVersion() const { return pendingUpdateVersion_; }

    // For the user-initiated check and for switching the service's settings; the mirrors
    // follow the service's own report.
    UpdateService& controller() const { return controller_; }
    const UpdaterDelegate& delegate() const { return *delegate_; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void checksAutomaticallyChanged();
    void downloadsAutomaticallyChanged();
    void allowsAutomaticDownloadsChanged();
    void pendingUpdateVersionChanged();

private:
    void readController();
    void setPendingUpdateVersion(const std::optional<QString>& version);

    bool canCheckForUpdates_ = false;
    bool checksAutomatically_ = false;
    bool downloadsAutomatically_ = false;
    bool allowsAutomaticDownloads_ = false;
    std::optional<QString> pendingUpdateVersion_;
    UpdateService& controller_;
    std::shared_ptr<UpdaterDelegate> delegate_;
};

} // namespace corvane
