#pragma once

#include "app/updates/UpdateService.h"

namespace corvane {

// The update service of a build that names no update feed: it can't check, and it neither
// checks nor downloads by itself, so the Updates tab and the menu offer nothing they can't do.
class UnconfiguredUpdateService final : public UpdateService {
    Q_OBJECT
public:
    using UpdateService::UpdateService;

    void start(std::shared_ptr<UpdaterDelegate> delegate) override { delegate_ = std::move(delegate); }
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool allowsAutomaticDownloads() const override { return false; }
    void checkForUpdates() override {}
    bool hasFeed() const override { return false; }
    std::optional<QString> limitation() const override {
        return QStringLiteral("This copy of Corvane was built without an update feed, so it doesn’t "
                              "look for new versions. Update it the way you installed it.");
    }

private:
    std::shared_ptr<UpdaterDelegate> delegate_;
};

} // namespace corvane
