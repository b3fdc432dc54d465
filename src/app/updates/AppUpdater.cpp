#include "app/updates/AppUpdater.h"

#include "app/updates/UpdateFeed.h"
#include "kit/AppInfo.h"

#include <QPointer>

namespace corvane {

namespace {

// Assigns and tells whether the value really changed.
template <class T> bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

AppUpdater::AppUpdater(UpdateService& controller, const AppInfo& info, QObject* parent)
    : AppUpdater(controller, updateFeedURL(info), parent) {}

AppUpdater::AppUpdater(UpdateService& controller, const QString& feedURL, QObject* parent)
    : QObject(parent), controller_(controller),
      delegate_(std::make_shared<UpdaterDelegate>(feedURL, [](const std::optional<QString>&) {})) {
    controller_.start(delegate_);
    // The service keeps the delegate and may call it after this object is gone: the callback
    // holds the updater weakly and then does nothing.
    delegate_->pendingUpdateChanged = [self = QPointer(this)](const std::optional<QString>& v) {
        if (self)
            self->setPendingUpdateVersion(v);
    };
    // The connection ends with this object; the first read gives the service's values at once.
    connect(&controller_, &UpdateService::propertiesChanged, this, &AppUpdater::readController);
    readController();
}

void AppUpdater::readController() {
    if (assign(canCheckForUpdates_, controller_.canCheckForUpdates()))
        Q_EMIT canCheckForUpdatesChanged();
    if (assign(checksAutomatically_, controller_.automaticallyChecksForUpdates()))
        Q_EMIT checksAutomaticallyChanged();
    if (assign(downloadsAutomatically_, controller_.automaticallyDownloadsUpdates()))
        Q_EMIT downloadsAutomaticallyChanged();
    if (assign(allowsAutomaticDownloads_, controller_.allowsAutomaticDownloads()))
        Q_EMIT allowsAutomaticDownloadsChanged();
}

void AppUpdater::setPendingUpdateVersion(const std::optional<QString>& version) {
    if (assign(pendingUpdateVersion_, version))
        Q_EMIT pendingUpdateVersionChanged();
}

} // namespace corvane
