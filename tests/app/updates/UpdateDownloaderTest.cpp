#include "app/updates/UpdateDownloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

#include "TestKeyPair.h"

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

using Error = UpdateDownloader::Error;

// An https server on 127.0.0.1 only, with a certificate made for this run. Each path answers
// with a canned response and closes the connection.
class LoopbackServer {
public:
    // Why it could not start, or nothing.
    QString start(const QString& folder) {
        const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
        if (openssl.isEmpty())
            return u"the openssl command is not installed"_s;
        if (!QSslSocket::supportsSsl())
            return u"Qt has no TLS backend here"_s;
        const QString keyPath = QDir(folder).filePath(u"key.pem"_s);
        const QString certPath = QDir(folder).filePath(u"cert.pem"_s);
        QProcess process;
        process.start(openssl, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"1"_s,
                                u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                                u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s, keyPath, u"-out"_s,
                                certPath});
        if (!process.waitForFinished(20'000) || process.exitCode() != 0)
            return u"openssl could not make a certificate"_s;
        QFile keyFile(keyPath);
        QFile certFile(certPath);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return u"the certificate files cannot be read"_s;
        certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || key.isNull())
            return u"the certificate cannot be loaded"_s;

        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(configuration);
        server.setHandshakeTimeout(5'000);
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] { accept(); });
        if (!server.listen(QHostAddress::LocalHost))
            return u"cannot listen on 127.0.0.1"_s;
        return {};
    }

    quint16 port() const { return server.serverPort(); }
    QUrl url(const QString& path) const {
        return QUrl(u"https://127.0.0.1:%1%2"_s.arg(server.serverPort()).arg(path));
    }

    static QByteArray response(const QByteArray& status, const QByteArray& body,
                               const QByteArray& headers = {}) {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

    QMap<QByteArray, QByteArray> responses; // by path
    QList<QByteArray> requested;
    QSslCertificate certificate;

private:
    void accept() {
        while (server.hasPendingConnections()) {
            QTcpSocket* socket = server.nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QByteArray path = buffer->split(' ').value(1);
                requested.append(path);
                socket->write(responses.value(path, response("404 Not Found", "none")));
                socket->disconnectFromHost();
            });
        }
    }

    QSslServer server;
};

using KeyPair = TestKeyPair;

struct Outcome {
    std::optional<QString> path;
    std::optional<Error> error;
    bool done() const { return path || error; }
};

class UpdateDownloaderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(work.isValid() && downloads.isValid());
        // Never a proxy: the requests stay on the loopback address.
        network.setProxy(QNetworkProxy::NoProxy);
        body.resize(300 * 1024);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(i * 13 + i / 509);
        signature = keys.sign(body);
    }

    void startServer() {
        if (const QString why = server.start(work.path()); !why.isEmpty())
            GTEST_SKIP() << "no loopback https server: " << why.toStdString();
    }

    // Runs one download to its end (ten seconds at most).
    Outcome download(const QUrl& url, bool trustServer = true) {
        UpdateDownloader downloader(network, QString::fromLatin1(keys.publicKey.toBase64()));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(trustServer ? QList{server.certificate} : QList<QSslCertificate>{});
        downloader.setSslConfiguration(ssl);
        downloader.setTransferTimeout(std::chrono::seconds(5));
        Outcome outcome;
        QObject::connect(&downloader, &UpdateDownloader::downloaded,
                         [&](const QString& path) { outcome.path = path; });
        QObject::connect(&downloader, &UpdateDownloader::failed,
                         [&](Error error) { outcome.error = error; });
        if (const auto started = downloader.start({url, body.size(), signature}, downloads.path());
            !started) {
            outcome.error = started.error();
            return outcome;
        }
        QElapsedTimer timer;
        timer.start();
        while (!outcome.done() && timer.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(outcome.done()) << "timed out: " << url.toString().toStdString();
        return outcome;
    }

    QStringList downloadedFiles() const {
        return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir work;
    QTemporaryDir downloads;
    QNetworkAccessManager network;
    LoopbackServer server;
    KeyPair keys;
    QByteArray body;
    QByteArray signature;
};

TEST_F(UpdateDownloaderTest, RefusesAddressesThatAreNotHttps) {
    for (const QString& address : {u"http://127.0.0.1:9/update"_s, u"ftp://127.0.0.1/update"_s,
                                   u"file:///etc/hostname"_s, u"/update"_s, u"https:///update"_s}) {
        const Outcome outcome = download(QUrl(address));
        EXPECT_EQ(outcome.error, Error::notHttps) << address.toStdString();
    }
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(UpdateDownloaderTest, KeepsAVerifiedFile) {
    startServer();
    server.responses["/good"] = LoopbackServer::response("200 OK", body);
    server.responses["/moved"] = LoopbackServer::response(
        "302 Found", {}, "Location: " + server.url(u"/good"_s).toEncoded() + "\r\n");
    for (const QString& path : {u"/good"_s, u"/moved"_s}) {
        const Outcome outcome = download(server.url(path));
        ASSERT_TRUE(outcome.path) << path.toStdString() << " failed: " << int(*outcome.error);
        QFile file(*outcome.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), body);
        EXPECT_EQ(QFileInfo(*outcome.path).absolutePath(), QDir(downloads.path()).absolutePath());
        EXPECT_EQ(downloadedFiles().size(), 1);
        file.remove();
    }
}

TEST_F(UpdateDownloaderTest, RefusesABadDownloadAndLeavesNothingBehind) {
    startServer();
    QByteArray tampered = body;
    tampered[body.size() / 2] = char(tampered[body.size() / 2] ^ 0x40);
    server.responses["/long"] = LoopbackServer::response("200 OK", body + "more");
    server.responses["/short"] = LoopbackServer::response("200 OK", body.chopped(1));
    server.responses["/tampered"] = LoopbackServer::response("200 OK", tampered);
    server.responses["/error"] = LoopbackServer::response("500 Internal Server Error", body);
    server.responses["/to-http"] = LoopbackServer::response(
        "302 Found", {},
        "Location: http://127.0.0.1:" + QByteArray::number(server.port()) + "/good\r\n");
    server.responses["/good"] = LoopbackServer::response("200 OK", body);

    const struct {
        const char* path;
        Error expected;
    } cases[] = {
        {"/long", Error::tooLong},       {"/short", Error::sizeMismatch},
        {"/tampered", Error::signature}, {"/error", Error::network},
        {"/missing", Error::network},    {"/to-http", Error::notHttps},
    };
    for (const auto& c : cases) {
        server.requested.clear();
        const Outcome outcome = download(server.url(QString::fromLatin1(c.path)));
        EXPECT_FALSE(outcome.path) << c.path;
        EXPECT_EQ(outcome.error, c.expected) << c.path;
        EXPECT_TRUE(downloadedFiles().isEmpty()) << c.path;
        // The plain-http redirect is never followed.
        EXPECT_EQ(server.requested, QList<QByteArray>{c.path});
    }

    // A server whose certificate is not trusted is not talked to. The manager keeps the earlier
    // trusted connections for reuse, so it starts afresh.
    network.clearConnectionCache();
    server.requested.clear();
    const Outcome untrusted = download(server.url(u"/good"_s), false);
    EXPECT_EQ(untrusted.error, Error::network);
    EXPECT_TRUE(server.requested.isEmpty());
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

} // namespace
} // namespace corvane
