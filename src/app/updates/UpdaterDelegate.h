#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace corvane {

// Answers the update service's questions and turns its news into the version the status menu
// offers: an update found by a scheduled check while the user works elsewhere is not put in
// front of them in a window, the menu offers it instead.
class UpdaterDelegate {
public:
    // Told the version to offer, or none to withdraw the offer.
    using PendingUpdateChanged = std::function<void(const std::optional<QString>&)>;

    UpdaterDelegate(QString url, PendingUpdateChanged onPendingUpdateChanged)
        : feedURL(std::move(url)), pendingUpdateChanged(std::move(onPendingUpdateChanged)) {}

    // The feed the service reads.
    QString feedURLString() const { return feedURL; }
    // Updates found by scheduled checks may be offered quietly (the status menu does).
    bool supportsUnobtrusiveReminders() const { return true; }
    // The service's own window shows a scheduled find only when Corvane has the focus;
    // otherwise the status menu offers it.
    bool shouldShowScheduledUpdate(bool applicationInImmediateFocus) const {
        return applicationInImmediateFocus;
    }
    // The service is about to show an update found by a scheduled check.
    void willShowScheduledUpdate(const QString& displayVersion, bool serviceShowsIt) const;
    // The user has looked at the update (the service's window shows it).
    void didGiveUserAttention() const;
    // The update process for the found update is about to end.
    void willFinishUpdateSession() const;

    QString feedURL;
    PendingUpdateChanged pendingUpdateChanged;
};

} // namespace corvane
