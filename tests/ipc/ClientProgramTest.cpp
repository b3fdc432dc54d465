// The `corvane` program, handing links to a LinkServer in this process.
#include "IpcTestSupport.h"
#include "platform/ipc/LinkServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testing_ipc;
using namespace Qt::StringLiterals;

namespace {

class ClientProgramTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkdir(runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        ASSERT_EQ(server.listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
        QObject::connect(&server, &LinkServer::linkReceived,
                         [this](const IncomingLink& link) { received.append(link); });
        QObject::connect(&server, &LinkServer::reopenRequested,
                         [this](const QString& token) { reopenTokens.append(token); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        environment.remove(u"XDG_ACTIVATION_TOKEN"_s);
        environment.remove(u"DESKTOP_STARTUP_ID"_s);
        client.setProcessEnvironment(environment);
    }

    void setEnvironment(const QString& name, const QString& value) {
        QProcessEnvironment environment = client.processEnvironment();
        environment.insert(name, value);
        client.setProcessEnvironment(environment);
    }
    void start(const QStringList& arguments) {
        client.start(QStringLiteral(CORVANE_CLIENT_PROGRAM), arguments);
        ASSERT_TRUE(client.waitForStarted());
    }
    // Serves until the client exits; its exit status.
    int finish() {
        serveUntil([&] { return client.state() == QProcess::NotRunning || client.waitForFinished(1); }, 20s);
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        return client.exitCode();
    }

    QTemporaryDir dir;
    const QString runtime = dir.filePath(u"run"_s);
    LinkServer server{runtime + u"/corvane-links"_s};
    QProcess client;
    QList<IncomingLink> received;
    QStringList reopenTokens;
};

} // namespace

// The instance is busy for longer than a sender used to wait before sending again.
TEST_F(ClientProgramTest, AStalledInstanceOpensTheLinkOnce) {
    start({u"https://once.example/"_s});
    QThread::msleep(3500);
    EXPECT_EQ(finish(), 0) << client.readAllStandardError().toStdString();
    serveFor(200ms);
    EXPECT_EQ(received.size(), 1);
}
