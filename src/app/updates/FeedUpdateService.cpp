#include "app/updates/FeedUpdateService.h"

#include "app/updates/UpdaterDelegate.h"
#include "kit/KeyValueStorage.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <qcoro/qcoronetworkreply.h>

#include <gnu/libc-version.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvane {

namespace {

bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

bool boolSetting(const KeyValueStorage& settings, const QString& key, bool fallback) {
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QString downloadFailure(UpdateDownloader::Error error) {
    using Error = UpdateDownloader::Error;
    switch (error) {
    case Error::signature:
        return u"The downloaded file isn’t signed by Corvane’s developers, so it was deleted "
               u"and nothing was installed."_s;
    case Error::notHttps:
        return u"The update’s address is not a secure (https) address, so it was not "
               u"downloaded."_s;
    case Error::cannotWrite:
        return u"The update could not be saved. Check that your disk has free space."_s;
    default:
        return u"The update could not be downloaded. Try again later."_s;
    }
}

} // namespace

FeedUpdateService::FeedUpdateService(Environment environment, QObject* parent)
    : UpdateService(parent), env_(std::move(environment)),
      downloader_(env_.network, env_.publicKeyBase64) {
    downloader_.setSslConfiguration(env_.ssl);
    connect(&downloader_, &UpdateDownloader::downloaded, this, &FeedUpdateService::onDownloaded);
    connect(&downloader_, &UpdateDownloader::failed, this, &FeedUpdateService::onDownloadFailed);
    connect(&downloader_, &UpdateDownloader::progress, this, [this](qint64 received, qint64 total) {
        if (window_)
            window_->setProgress(received, total);
    });
}

FeedUpdateService::~FeedUpdateService() {
    // Running loops see the generation change and the object gone.
    ++scheduleGeneration_;
    if (feedReply_)
        feedReply_->abort();
}

void FeedUpdateService::start(std::shared_ptr<UpdaterDelegate> delegate) {
    delegate_ = std::move(delegate);
    started_ = true;
    startedAt_ = env_.wallClock();
    // A download of an earlier run that was never installed is not trusted again unchecked.
    const QDir folder(env_.downloadFolder);
    for (const QString& name : folder.entryList({u"update-*"_s}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    restartSchedule();
    Q_EMIT propertiesChanged();
}

bool FeedUpdateService::canCheckForUpdates() const {
    return started_ && !checking_ && !downloading_;
}

bool FeedUpdateService::automaticallyChecksForUpdates() const {
    return boolSetting(env_.settings, updatekeys::checksAutomatically, true);
}

void FeedUpdateService::setAutomaticallyChecksForUpdates(bool on) {
    env_.settings.setValue(updatekeys::checksAutomatically, on);
    restartSchedule();
    Q_EMIT propertiesChanged();
}

bool FeedUpdateService::automaticallyDownloadsUpdates() const {
    return allowsAutomaticDownloads() &&
           boolSetting(env_.settings, updatekeys::downloadsAutomatically, false);
}

void FeedUpdateService::setAutomaticallyDownloadsUpdates(bool on) {
    if (!allowsAutomaticDownloads())
        return;
    env_.settings.setValue(updatekeys::downloadsAutomatically, on);
    Q_EMIT propertiesChanged();
}

bool FeedUpdateService::allowsAutomaticDownloads() const {
    return env_.installation.canInstall();
}

std::optional<QString> FeedUpdateService::limitation() const {
    switch (env_.installation.kind()) {
    case UpdateInstallation::Kind::package:
        return u"Your system’s package manager updates this copy of Corvane. Corvane tells you "
               u"when there is a new version; install it with your software updater."_s;
    case UpdateInstallation::Kind::unmanaged:
        // A build folder, or a folder the copy shares with other programs or can't write.
        return u"This copy of Corvane can’t replace itself: it isn’t installed in a folder of its "
               u"own that you can write. Corvane tells you when there is a new version; install "
               u"it the way you installed this copy."_s;
    case UpdateInstallation::Kind::user:
        break;
    }
    return std::nullopt;
}

void FeedUpdateService::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    runCheck(CheckKind::userInitiated);
}

std::optional<QString> FeedUpdateService::downloadedVersion() const {
    return downloaded_ ? std::optional(downloaded_->version) : std::nullopt;
}

std::unique_ptr<UpdateService> FeedUpdateService::make(const FeedServiceInputs& inputs) {
    auto* network = new QNetworkAccessManager;
    auto service = std::make_unique<FeedUpdateService>(Environment{
        .network = *network,
        .settings = inputs.settings,
        .clock = inputs.clock,
        .log = inputs.log,
        .wallClock = [] { return QDateTime::currentDateTimeUtc(); },
        .applicationInFocus = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        .quitApplication = [] { QCoreApplication::quit(); },
        .currentVersion = inputs.currentVersion,
        // A Linux build runs where its C library is at least as new as the one it was built on.
        .systemVersion = QString::fromLatin1(gnu_get_libc_version()),
        .publicKeyBase64 = inputs.publicKeyBase64,
        .downloadFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/updates"_s,
        .installation = UpdateInstallation::detect(QCoreApplication::applicationDirPath()),
    });
    // The service's child: it goes after everything of the service that may use it.
    network->setParent(service.get());
    // A verified download replaces this installation as Corvane quits.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, service.get(), &FeedUpdateService::installDownloadedUpdate);
    return service;
}

void FeedUpdateService::installDownloadedUpdate() {
    if (!downloaded_)
        return;
    const auto installed = env_.installation.install(downloaded_->path, env_.currentVersion);
    if (installed) {
        env_.log.info(u"Installed Corvane %{public}s"_s, {LogArgument::publicText(*installed)});
    } else {
        env_.log.error(u"Could not install the update offered as Corvane %{public}s: %{public}s"_s,
                       {LogArgument::publicText(downloaded_->version),
                        LogArgument::publicText(installed.error())});
    }
    removeDownloaded();
}

void FeedUpdateService::restartSchedule() {
    ++scheduleGeneration_;
    if (started_ && automaticallyChecksForUpdates())
        runSchedule(scheduleGeneration_);
}

std::chrono::milliseconds FeedUpdateService::untilNextCheck() const {
    const QVariant last = env_.settings.value(updatekeys::lastCheckTime);
    const QDateTime now = env_.wallClock();
    if (last.typeId() != QMetaType::QDateTime || !last.toDateTime().isValid()) {
        const qint64 sinceStart = startedAt_.msecsTo(now);
        return std::max(0ms, std::chrono::milliseconds(firstCheckDelay) -
                                 std::chrono::milliseconds(std::max<qint64>(0, sinceStart)));
    }
    const qint64 since = last.toDateTime().msecsTo(now);
    // A last check in the future means the clock was set back: count from now.
    if (since < 0)
        return checkInterval;
    return std::max(0ms, std::chrono::milliseconds(checkInterval) - std::chrono::milliseconds(since));
}

QCoro::Task<> FeedUpdateService::runSchedule(quint64 generation) {
    const QPointer self(this);
    const auto stillWanted = [&] { return self && generation == scheduleGeneration_; };
    while (stillWanted()) {
        auto wait = untilNextCheck();
        if (wait == 0ms && !canCheckForUpdates())
            wait = firstCheckDelay; // a check or download runs: look again shortly
        if (wait > 0ms) {
            Clock& clock = env_.clock;
            co_await clock.sleep(std::min<std::chrono::nanoseconds>(wait, longestWait));
            continue;
        }
        co_await runCheck(CheckKind::scheduled);
    }
}

QCoro::Task<> FeedUpdateService::runCheck(CheckKind kind) {
    const QPointer self(this);
    setBusy(true, downloading_);
    if (kind == CheckKind::userInitiated) {
        userCheckCancelled_ = false;
        ensureWindow().showChecking();
    }
    const auto result = co_await fetchFeed();
    if (!self)
        co_return;
    // Every attempt counts, so a server that fails is asked again tomorrow, not at once.
    env_.settings.setValue(updatekeys::lastCheckTime, env_.wallClock());
    setBusy(false, downloading_);
    const bool showUser = kind == CheckKind::userInitiated && !userCheckCancelled_;
    if (!result) {
        env_.log.error(u"Update check failed: %{public}s"_s, {LogArgument::publicText(result.error())});
        if (showUser)
            window_->showFailed(u"Update check failed"_s, result.error());
    } else if (!result->release) {
        if (showUser)
            window_->showUpToDate(env_.currentVersion);
    } else if (kind == CheckKind::scheduled) {
        scheduledFind(*result->release);
    } else if (showUser) {
        // The user asked: a skipped version is offered again.
        offer(*result->release);
    }
    Q_EMIT checkFinished();
}

QCoro::Task<std::expected<FeedUpdateService::Found, QString>> FeedUpdateService::fetchFeed() {
    const QUrl url(delegate_ ? delegate_->feedURLString() : QString());
    if (!isHttps(url))
        co_return std::unexpected(u"The update feed’s address is not a secure (https) address."_s);
    QNetworkRequest request(url);
    request.setSslConfiguration(env_.ssl);
    request.setTransferTimeout(30'000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = env_.network.get(request);
    feedReply_ = reply;
    bool tooLarge = false;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, &tooLarge](qint64 received, qint64 total) {
                if (received > Appcast::maxFeedSize || total > Appcast::maxFeedSize) {
                    tooLarge = true;
                    reply->abort();
                }
            });
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        co_return std::unexpected(u"The update check was stopped."_s);
    reply->deleteLater();
    if (tooLarge)
        co_return std::unexpected(u"The update feed is too large to be a release feed."_s);
    if (reply->error() != QNetworkReply::NoError)
        co_return std::unexpected(u"The update server could not be reached: %1"_s.arg(
            reply->errorString()));
    if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        status != 200)
        co_return std::unexpected(u"The update server answered with status %1."_s.arg(status));
    const auto appcast = Appcast::parse(reply->readAll());
    if (!appcast)
        co_return std::unexpected(u"The update feed could not be read."_s);
    co_return Found{appcast->newestAfter(env_.currentVersion, env_.systemVersion)};
}

void FeedUpdateService::scheduledFind(const AppcastRelease& release) {
    if (release.version == env_.settings.value(updatekeys::skippedVersion).toString())
        return;
    if (downloaded_ && downloaded_->version == release.version)
        return; // already waiting to be installed
    if (offered_ && offered_->version == release.version)
        return; // on screen, or being downloaded
    if (automaticallyDownloadsUpdates()) {
        download(release, true);
        return;
    }
    const bool show = delegate_->shouldShowScheduledUpdate(env_.applicationInFocus());
    delegate_->willShowScheduledUpdate(release.displayVersion, show);
    if (show)
        offer(release);
}

void FeedUpdateService::offer(const AppcastRelease& release) {
    offered_ = release;
    ensureWindow().showAvailable(release.displayVersion, env_.currentVersion,
                                 release.releaseNotesHTML, release.releaseNotesURL);
    delegate_->didGiveUserAttention();
}

void FeedUpdateService::download(const AppcastRelease& release, bool quietly) {
    if (!QDir().mkpath(env_.downloadFolder)) {
        if (!quietly)
            window_->showFailed(u"Update failed"_s, downloadFailure(UpdateDownloader::Error::cannotWrite));
        return;
    }
    const auto started = downloader_.start(
        {release.enclosureURL, release.enclosureLength, release.signature}, env_.downloadFolder);
    if (!started) {
        env_.log.error(u"Update download refused: %{public}s"_s,
                       {LogArgument::publicText(downloadFailure(started.error()))});
        if (!quietly)
            window_->showFailed(u"Update failed"_s, downloadFailure(started.error()));
        return;
    }
    downloadRelease_ = release;
    downloadIsQuiet_ = quietly;
    setBusy(checking_, true);
    if (!quietly)
        window_->showDownloading(release.displayVersion);
}

void FeedUpdateService::onDownloaded(const QString& path) {
    setBusy(checking_, false);
    removeDownloaded();
    downloaded_ = Downloaded{downloadRelease_.version, path};
    env_.log.info(u"Downloaded and verified Corvane %{public}s; it installs when Corvane quits"_s,
                  {LogArgument::publicText(downloadRelease_.version)});
    Q_EMIT downloadFinished(true);
    if (!downloadIsQuiet_ && window_ && window_->state() == UpdateWindow::State::downloading)
        window_->showReady(downloadRelease_.displayVersion);
}

void FeedUpdateService::onDownloadFailed(UpdateDownloader::Error error) {
    setBusy(checking_, false);
    Q_EMIT downloadFinished(false);
    if (error == UpdateDownloader::Error::cancelled)
        return;
    env_.log.error(u"Update download failed: %{public}s"_s,
                   {LogArgument::publicText(downloadFailure(error))});
    if (!downloadIsQuiet_ && window_ && window_->state() == UpdateWindow::State::downloading) {
        window_->showFailed(error == UpdateDownloader::Error::signature
                                ? u"The update was deleted"_s
                                : u"Update failed"_s,
                            downloadFailure(error));
    }
}

void FeedUpdateService::onChoice(UpdateWindow::Choice choice) {
    using Choice = UpdateWindow::Choice;
    switch (choice) {
    case Choice::install:
        if (!offered_)
            break;
        if (!env_.installation.canInstall()) {
            const QString version = offered_->displayVersion;
            window_->showManagedElsewhere(
                env_.installation.kind() == UpdateInstallation::Kind::package
                    ? u"This copy of Corvane was installed by your system’s package manager. "
                      u"Install Corvane %1 with it, for example through your software updater."_s
                          .arg(version)
                    : u"This copy of Corvane can’t replace itself. Install Corvane %1 the way "
                      u"you installed this copy."_s.arg(version));
            return;
        }
        if (downloaded_ && downloaded_->version == offered_->version) {
            window_->showReady(offered_->displayVersion);
            return;
        }
        download(*offered_, false);
        return;
    case Choice::skip:
        if (offered_)
            env_.settings.setValue(updatekeys::skippedVersion, offered_->version);
        break;
    case Choice::cancel:
        userCheckCancelled_ = true;
        if (feedReply_)
            feedReply_->abort();
        if (downloading_ && !downloadIsQuiet_)
            downloader_.cancel();
        break;
    case Choice::quitAndInstall:
        endSession();
        env_.quitApplication();
        return;
    case Choice::later:
    case Choice::dismiss:
        break;
    }
    endSession();
}

void FeedUpdateService::endSession() {
    if (window_)
        window_->hide();
    if (offered_) {
        offered_.reset();
        if (delegate_)
            delegate_->willFinishUpdateSession();
    }
}

UpdateWindow& FeedUpdateService::ensureWindow() {
    if (!window_) {
        window_ = std::make_unique<UpdateWindow>();
        connect(window_.get(), &UpdateWindow::chosen, this, &FeedUpdateService::onChoice);
        connect(window_.get(), &UpdateWindow::linkActivated, this, [](const QUrl& url) {
            // Notes may link anywhere; only a secure web page is opened.
            if (isHttps(url))
                QDesktopServices::openUrl(url);
        });
    }
    return *window_;
}

void FeedUpdateService::removeDownloaded() {
    if (downloaded_)
        QFile::remove(downloaded_->path);
    downloaded_.reset();
}

void FeedUpdateService::setBusy(bool checking, bool downloading) {
    if (checking == checking_ && downloading == downloading_)
        return;
    checking_ = checking;
    downloading_ = downloading;
    Q_EMIT propertiesChanged();
}

} // namespace corvane
