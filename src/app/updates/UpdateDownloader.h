#pragma once

#include "app/updates/UpdateSignature.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>

class QNetworkReply;
class QTemporaryFile;

namespace corvane {

// Fetches one release's file over https into a folder and keeps it only once its signature is
// good. Every failure deletes what was written: a file left behind is always a verified one.
// The signature is checked on a worker thread: it reads the whole file, up to hundreds of MB.
class UpdateDownloader final : public QObject {
    Q_OBJECT
public:
    enum class Error {
        notHttps,     // the address, or a redirect, is not https
        network,      // the transfer failed or the server did not answer 200
        tooLong,      // more bytes arrived than the feed declared
        sizeMismatch, // fewer bytes arrived
        cannotWrite,  // the folder or the file could not be written
        signature,    // the file does not carry a good signature (see signatureError)
        busy,         // a download is already running
        cancelled,
    };
    Q_ENUM(Error)

    struct Enclosure {
        QUrl url;
        qint64 length = 0;
        QByteArray signature;
    };

    UpdateDownloader(QNetworkAccessManager& network, QString publicKeyBase64,
                     QObject* parent = nullptr);
    ~UpdateDownloader() override;

    // Which certificates https trusts; the system's unless set.
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }
    // A transfer with no progress for this long fails.
    void setTransferTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Starts the download; exactly one of downloaded() or failed() follows, unless it is
    // refused at once (not https, or one is already running).
    std::expected<void, Error> start(const Enclosure& enclosure, const QString& folder);
    // Stops a running download; failed(cancelled) follows.
    void cancel();

    // Why the last signature check failed.
    UpdateSignature::Error signatureError() const { return signatureError_; }

Q_SIGNALS:
    // The verified file, now the caller's.
    void downloaded(const QString& path);
    // Bytes written so far of the length the feed declared.
    void progress(qint64 received, qint64 total);
    void failed(corvane::UpdateDownloader::Error error);

private:
    void onRedirected(const QUrl& url);
    void onReadyRead();
    void onFinished();
    void onVerified();
    void fail(Error error);
    void clear();

    QNetworkAccessManager& network_;
    QString publicKey_;
    QSslConfiguration ssl_ = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds timeout_{60'000};
    UpdateSignature::Error signatureError_ = UpdateSignature::Error::notVerified;

    Enclosure enclosure_;
    QPointer<QNetworkReply> reply_;
    // The signature check of the file, while it runs: what is wrong with the file, or nothing.
    QPointer<QFutureWatcher<std::optional<UpdateSignature::Error>>> verifying_;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 received_ = 0;
};

} // namespace corvane
