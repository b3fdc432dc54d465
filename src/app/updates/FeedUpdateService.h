#pragma once

#include "app/updates/Appcast.h"
#include "app/updates/UpdateDownloader.h"
#include "app/updates/UpdateInstallation.h"
#include "app/updates/UpdateService.h"
#include "app/updates/UpdateWindow.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Clock;
class KeyValueStorage;
class Logger;

// The settings keys of the update service, in the app's settings file.
namespace updatekeys {
inline const QString checksAutomatically = QStringLiteral("updateChecksAutomatically");
inline const QString downloadsAutomatically = QStringLiteral("updateDownloadsAutomatically");
inline const QString lastCheckTime = QStringLiteral("updateLastCheckTime");
inline const QString skippedVersion = QStringLiteral("updateSkippedVersion");
} // namespace updatekeys

// The update service over a release feed read with https: a check once a day while allowed,
// the user's own check, its window, the download verified against the key built into the
// app, and the installation when Corvane quits. Only a verified file is ever kept, and only
// an installation the user owns is ever replaced.
class FeedUpdateService final : public UpdateService {
    Q_OBJECT
public:
    struct Environment {
        QNetworkAccessManager& network;
        // The app's settings: the switches, the last check's time and a skipped version.
        KeyValueStorage& settings;
        // Waits between checks; the time to wait comes from the wall clock and the last check.
        Clock& clock;
        Logger& log;
        std::function<QDateTime()> wallClock;
        // Whether Corvane is the application the user works in right now.
        std::function<bool()> applicationInFocus;
        // Ends the application; a downloaded update installs as it quits.
        std::function<void()> quitApplication;
        QString currentVersion;
        // What a release's minimum system version is compared with.
        QString systemVersion;
        QString publicKeyBase64;
        // Where downloads go; made when needed.
        QString downloadFolder;
        UpdateInstallation installation;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    };

    // How long after the last check the next one is due, and the longest single wait (the
    // wall clock is read again after each, so a sleeping computer doesn't delay the check).
    static constexpr std::chrono::hours checkInterval{24};
    static constexpr std::chrono::hours longestWait{1};
    // An installation that never checked checks this long after start.
    static constexpr std::chrono::minutes firstCheckDelay{1};

    explicit FeedUpdateService(Environment environment, QObject* parent = nullptr);
    ~FeedUpdateService() override;

    void start(std::shared_ptr<UpdaterDelegate> delegate) override;
    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    bool allowsAutomaticDownloads() const override;
    std::optional<QString> limitation() const override;
    void checkForUpdates() override;

    // Installs the verified update waiting for the application to quit, if any; called as
    // Corvane quits. The downloaded file is removed either way.
    void installDownloadedUpdate();

    // The service of this build's feed, with a network access of its own, installing what it
    // downloaded as the application quits.
    static std::unique_ptr<UpdateService> make(const FeedServiceInputs& inputs);
    // The version downloaded, verified and waiting to be installed.
    std::optional<QString> downloadedVersion() const;

    // The window while an update session has one; null otherwise.
    UpdateWindow* window() const { return window_.get(); }

Q_SIGNALS:
    // A check ended, whatever it found.
    void checkFinished();
    // A download ended: verified and kept, or failed and removed.
    void downloadFinished(bool verified);

private:
    enum class CheckKind { scheduled, userInitiated };
    struct Found {
        std::optional<AppcastRelease> release; // none when up to date
    };

    QCoro::Task<> runSchedule(quint64 generation);
    QCoro::Task<> runCheck(CheckKind kind);
    QCoro::Task<std::expected<Found, QString>> fetchFeed();
    std::chrono::milliseconds untilNextCheck() const;
    void restartSchedule();

    void scheduledFind(const AppcastRelease& release);
    void offer(const AppcastRelease& release);
    void download(const AppcastRelease& release, bool quietly);
    void onDownloaded(const QString& path);
    void onDownloadFailed(UpdateDownloader::Error error);
    void onChoice(UpdateWindow::Choice choice);
    // Ends the session the window shows: the offer is withdrawn and the window goes.
    void endSession();
    UpdateWindow& ensureWindow();
    void removeDownloaded();
    void setBusy(bool checking, bool downloading);

    Environment env_;
    std::shared_ptr<UpdaterDelegate> delegate_;
    std::unique_ptr<UpdateWindow> window_;
    UpdateDownloader downloader_;
    bool started_ = false;
    QDateTime startedAt_;
    bool checking_ = false;
    bool downloading_ = false;
    bool userCheckCancelled_ = false;
    quint64 scheduleGeneration_ = 0;
    // The release the window offers.
    std::optional<AppcastRelease> offered_;
    // The release being downloaded, and whether the user watches (quiet: found by a check).
    AppcastRelease downloadRelease_;
    bool downloadIsQuiet_ = false;
    QPointer<QNetworkReply> feedReply_;
    struct Downloaded {
        QString version;
        QString path;
    };
    std::optional<Downloaded> downloaded_;
};

} // namespace corvane
