#include "app/updates/UpdaterDelegate.h"

namespace corvane {

void UpdaterDelegate::willShowScheduledUpdate(const QString& displayVersion,
                                              bool serviceShowsIt) const {
    if (!serviceShowsIt)
        pendingUpdateChanged(displayVersion);
}

void UpdaterDelegate::didGiveUserAttention() const {
    pendingUpdateChanged(std::nullopt);
}

void UpdaterDelegate::willFinishUpdateSession() const {
    pendingUpdateChanged(std::nullopt);
}

} // namespace corvane
