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

#include "LoopbackHttpsServer.h"
#include "TestKeyPair.h"

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

using Error = UpdateDownloader::Error;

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
