#pragma once

#include "app/updates/UpdateService.h"

#include <QMetaMethod>
#include <QStringList>

namespace corvane {

// A stand-in for the update service that tests script: they set its properties, count the
// user's checks and play what the service asks and tells its delegate. Every property write
// notifies, as a real service's observation would, equal value or not.
class ScriptedUpdateService final : public UpdateService {
    Q_OBJECT
public:
    struct Properties {
        bool canCheckForUpdates = true;
        bool checksAutomatically = true;
        bool downloadsAutomatically = false;
        bool allowsAutomaticDownloads = true;
    };

    explicit ScriptedUpdateService(QObject* parent = nullptr);
    explicit ScriptedUpdateService(Properties initial, QObject* parent = nullptr);

    void start(std::shared_ptr<UpdaterDelegate> delegate) override;
    bool canCheckForUpdates() const override { return properties_.canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const override { return properties_.checksAutomatically; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override {
        return properties_.downloadsAutomatically;
    }
    void setAutomaticallyDownloadsUpdates(bool on) override;
    bool allowsAutomaticDownloads() const override { return properties_.allowsAutomaticDownloads; }
    // Counts the check; a test plays what the check finds.
    void checkForUpdates() override { ++checks; }

    // The control side.
    void setCanCheckForUpdates(bool can);
    void setAllowsAutomaticDownloads(bool allowed);
    // A scheduled check finds `version`: the delegate decides whether the service's own window
    // shows it (recorded in `shownUpdates`) or the delegate is to offer it quietly.
    void scheduledCheckFinds(const QString& version, bool applicationInImmediateFocus);
    // The user looks at the found update in the service's window.
    void userGivesAttention();
    // The update process ends (installed, skipped or dismissed).
    void finishUpdateSession();

    // The delegate the service was started with, if any.
    const std::shared_ptr<UpdaterDelegate>& delegate() const { return delegate_; }
    // Whether anything still listens to the property changes.
    bool propertiesObserved() const {
        return isSignalConnected(QMetaMethod::fromSignal(&UpdateService::propertiesChanged));
    }

    int checks = 0;
    int starts = 0;
    QStringList shownUpdates;

private:
    Properties properties_;
    std::shared_ptr<UpdaterDelegate> delegate_;
};

} // namespace corvane
