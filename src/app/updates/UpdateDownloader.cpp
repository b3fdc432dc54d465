#include "app/updates/UpdateDownloader.h"

#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

} // namespace

UpdateDownloader::UpdateDownloader(QNetworkAccessManager& network, QString publicKeyBase64,
                                   QObject* parent)
    : QObject(parent), network_(network), publicKey_(std::move(publicKeyBase64)) {}

UpdateDownloader::~UpdateDownloader() {
    clear();
}

std::expected<void, UpdateDownloader::Error> UpdateDownloader::start(const Enclosure& enclosure,
                                                                     const QString& folder) {
    if (reply_ || file_)
        return std::unexpected(Error::busy);
    if (!isHttps(enclosure.url))
        return std::unexpected(Error::notHttps);

    enclosure_ = enclosure;
    received_ = 0;
    file_ = std::make_unique<QTemporaryFile>(QDir(folder).filePath(u"update-XXXXXX.part"_s));
    if (!file_->open()) {
        file_.reset();
        return std::unexpected(Error::cannotWrite);
    }

    QNetworkRequest request(enclosure.url);
    request.setSslConfiguration(ssl_);
    request.setTransferTimeout(int(timeout_.count()));
    // Each redirect is looked at before it is followed, so none can lead to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The length is checked against the bytes themselves; compressed transfer would hide them.
    request.setRawHeader("Accept-Encoding", "identity");

    reply_ = network_.get(request);
    // Bytes are counted as they are read; an unread buffer would grow without that check.
    reply_->setReadBufferSize(1024 * 1024);
    connect(reply_, &QNetworkReply::redirected, this, &UpdateDownloader::onRedirected);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateDownloader::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &UpdateDownloader::onFinished);
    return {};
}

void UpdateDownloader::cancel() {
    if (reply_ || file_)
        fail(Error::cancelled);
}

void UpdateDownloader::onRedirected(const QUrl& url) {
    if (!isHttps(url)) {
        fail(Error::notHttps);
        return;
    }
    Q_EMIT reply_->redirectAllowed();
}

void UpdateDownloader::onReadyRead() {
    if (!reply_ || !file_)
        return;
    // A redirect's own body is not the file.
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    const QByteArray bytes = reply_->readAll();
    if (received_ + bytes.size() > enclosure_.length) {
        fail(Error::tooLong);
        return;
    }
    if (file_->write(bytes) != bytes.size()) {
        fail(Error::cannotWrite);
        return;
    }
    received_ += bytes.size();
    if (!bytes.isEmpty())
        Q_EMIT progress(received_, enclosure_.length);
}

void UpdateDownloader::onFinished() {
    if (!reply_ || !file_)
        return;
    onReadyRead();
    if (!reply_ || !file_)
        return;
    if (reply_->error() != QNetworkReply::NoError ||
        reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        fail(Error::network);
        return;
    }
    if (!isHttps(reply_->url())) {
        fail(Error::notHttps);
        return;
    }
    if (received_ != enclosure_.length) {
        fail(Error::sizeMismatch);
        return;
    }
    if (!file_->flush()) {
        fail(Error::cannotWrite);
        return;
    }
    reply_->deleteLater();
    reply_ = nullptr;
    // The file stays open meanwhile, and is still removed when the download is cancelled or
    // this goes away: the check only reads it.
    verifying_ = new QFutureWatcher<std::optional<UpdateSignature::Error>>(this);
    connect(verifying_, &QFutureWatcherBase::finished, this, &UpdateDownloader::onVerified);
    verifying_->setFuture(QtConcurrent::run(
        [path = file_->fileName(), length = enclosure_.length, signature = enclosure_.signature,
         key = publicKey_]() -> std::optional<UpdateSignature::Error> {
            const auto verified = UpdateSignature::verifyFile(path, length, signature, key);
            return verified ? std::nullopt : std::optional(verified.error());
        }));
}

void UpdateDownloader::onVerified() {
    if (!verifying_ || !file_)
        return;
    const std::optional<UpdateSignature::Error> problem = verifying_->result();
    verifying_->deleteLater();
    verifying_ = nullptr;
    if (problem) {
        signatureError_ = *problem;
        fail(Error::signature);
        return;
    }
    file_->setAutoRemove(false);
    const QString path = file_->fileName();
    file_->close();
    file_.reset();
    Q_EMIT downloaded(path);
}

void UpdateDownloader::fail(Error error) {
    clear();
    Q_EMIT failed(error);
}

void UpdateDownloader::clear() {
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // A check still running finishes unheard.
    if (verifying_) {
        verifying_->disconnect(this);
        verifying_->deleteLater();
        verifying_ = nullptr;
    }
    // Auto-removed: nothing unverified stays on disk.
    file_.reset();
}

} // namespace corvane
