#include "ScriptedUpdateService.h"

#include "app/updates/UpdaterDelegate.h"

namespace corvane {

ScriptedUpdateService::ScriptedUpdateService(QObject* parent)
    : ScriptedUpdateService(Properties{}, parent) {}

ScriptedUpdateService::ScriptedUpdateService(Properties initial, QObject* parent)
    : UpdateService(parent), properties_(initial) {}

void ScriptedUpdateService::start(std::shared_ptr<UpdaterDelegate> delegate) {
    delegate_ = std::move(delegate);
    ++starts;
}

void ScriptedUpdateService::setAutomaticallyChecksForUpdates(bool on) {
    properties_.checksAutomatically = on;
    Q_EMIT propertiesChanged();
}

void ScriptedUpdateService::setAutomaticallyDownloadsUpdates(bool on) {
    properties_.downloadsAutomatically = on;
    Q_EMIT propertiesChanged();
}

void ScriptedUpdateService::setCanCheckForUpdates(bool can) {
    properties_.canCheckForUpdates = can;
    Q_EMIT propertiesChanged();
}

void ScriptedUpdateService::setAllowsAutomaticDownloads(bool allowed) {
    properties_.allowsAutomaticDownloads = allowed;
    Q_EMIT propertiesChanged();
}

void ScriptedUpdateService::scheduledCheckFinds(const QString& version,
                                                bool applicationInImmediateFocus) {
    if (!delegate_)
        return;
    const bool showsItself = !delegate_->supportsUnobtrusiveReminders() ||
                             delegate_->shouldShowScheduledUpdate(applicationInImmediateFocus);
    delegate_->willShowScheduledUpdate(version, showsItself);
    if (showsItself)
        shownUpdates.append(version);
}

void ScriptedUpdateService::userGivesAttention() {
    if (delegate_)
        delegate_->didGiveUserAttention();
}

void ScriptedUpdateService::finishUpdateSession() {
    if (delegate_)
        delegate_->willFinishUpdateSession();
}

} // namespace corvane
