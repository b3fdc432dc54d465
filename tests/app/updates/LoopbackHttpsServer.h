#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace corvane {

using namespace Qt::StringLiterals;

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

} // namespace corvane
