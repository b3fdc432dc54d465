// The `corvane` program the desktop runs for each link, against a LinkServer in this process.
#include "LinkServerTestSupport.h"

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

class ClientProgramTest : public testing::Test, protected TestFolder, protected ServedLinks {
protected:
    ClientProgramTest() : ServedLinks(socketIn(runtime())) {}

    void SetUp() override {
        ASSERT_TRUE(makeRuntimeFolder(runtime()));
        ASSERT_EQ(listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    }

    QString runtime() const { return dir.filePath(u"run"_s); }
    ClientProgram client{runtime()};
};

} // namespace

TEST_F(ClientProgramTest, HandsOverTheLinksOfItsCommandLineWithTokenAndChain) {
    client.setEnvironment(u"XDG_ACTIVATION_TOKEN"_s, u"activation-1"_s);
    client.setEnvironment(u"DESKTOP_STARTUP_ID"_s, u"startup-1"_s);
    client.run({u"-platform"_s, u"offscreen"_s, u"https://a.example/?secret=1"_s,
                u"--gpu-launcher=/bin/false"_s, u"-style"_s, u"fusion"_s, u"--"_s, u"https://ü.example/"_s});
    EXPECT_EQ(client.finish(), 0) << client.readAllStandardError().toStdString();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].text, u"https://a.example/?secret=1"_s);
    EXPECT_EQ(received[1].text, u"https://ü.example/"_s);
    EXPECT_EQ(received[0].activationToken, u"activation-1"_s);
    // The client's parent is this test.
    EXPECT_EQ(received[0].senderChain.value(0), qint64(::getpid()));
    EXPECT_EQ(received[0].senderChain, LinkServer::processChain(::getpid()));
}

TEST_F(ClientProgramTest, WithoutLinksAsksTheInstanceToComeForward) {
    client.setEnvironment(u"DESKTOP_STARTUP_ID"_s, u"startup-2"_s);
    client.run({u"-platform"_s, u"xcb"_s});
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(reopenTokens, QStringList{u"startup-2"_s});
    EXPECT_TRUE(received.isEmpty());
}

// Help and the version are answered in the terminal; nothing reaches the instance.
TEST_F(ClientProgramTest, AnswersHelpAndVersionWithoutHandingAnythingOver) {
    const struct {
        QStringList arguments;
        QString starts;
    } cases[] = {
        {{u"--help"_s}, u"Usage: corvane"_s},
        {{u"-h"_s}, u"Usage: corvane"_s},
        {{u"https://a.example/"_s, u"--version"_s},
         u"corvane "_s + QStringLiteral(CORVANE_VERSION)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        client.run(c.arguments);
        EXPECT_EQ(client.finish(), 0);
        EXPECT_TRUE(QString::fromUtf8(client.readAllStandardOutput()).startsWith(c.starts));
    }
    // After "--" it is only text, which is no link: refused as such, and nothing is handed
    // over (not even a request to come forward).
    client.run({u"--"_s, u"--help"_s});
    EXPECT_EQ(client.finish(), 1);
    EXPECT_TRUE(client.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(client.readAllStandardError())
                    .contains(u"argument 2 (\u201c--help\u201d) is not a link"_s));
    receiveMarker();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(reopenTokens.isEmpty());
}

// A mistyped option given alone is an error with the usage, not "no links" (which would bring
// Settings forward); beside a link, a switch is left out and the link still opens.
TEST_F(ClientProgramTest, AnUnknownOptionAloneIsAnErrorWithTheUsage) {
    client.run({u"--foo"_s});
    EXPECT_EQ(client.finish(), 2);
    const QString told = QString::fromUtf8(client.readAllStandardError());
    EXPECT_TRUE(told.contains(u"unknown option \u201c--foo\u201d"_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(u"Usage: corvane"_s)) << told.toStdString();

    // Handed over after the call above ended: a request to come forward would be here first.
    client.run({u"--new-window"_s, u"https://a.example/"_s});
    EXPECT_EQ(client.finish(), 0);
    EXPECT_TRUE(reopenTokens.isEmpty());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].text, u"https://a.example/"_s);
}

// A path, a stray word or a link with an impossible port is reported in the terminal, not handed
// over to vanish; the links beside it still go through, and with nothing left the instance is
// left alone. A desktop keeps what the handler writes in its session log, so a refused argument
// is named by its place and its first characters only.
TEST_F(ClientProgramTest, WhatIsNoLinkIsToldAndNotHandedOver) {
    client.run({u"relative/path/with?token=SECRET"_s, u"https://a.example/"_s, u"\x1b]0;x\x07:"_s,
                u"https://b.example:99999/?token=SECRET"_s, u"--"_s, u"-x"_s});
    EXPECT_EQ(client.finish(), 1);
    const QString told = QString::fromUtf8(client.readAllStandardError());
    for (const QString& line :
         {u"argument 1 (\u201crelative\u2026\u201d) is not a link; it was not opened."_s,
          u"argument 3 is not a link"_s,
          u"argument 4 (\u201chttps://b.exampl\u2026\u201d) is not a link"_s,
          u"argument 6 (\u201c-x\u201d) is not a link"_s})
        EXPECT_TRUE(told.contains(line)) << told.toStdString();
    EXPECT_FALSE(told.contains(u'\x1b'));
    EXPECT_FALSE(told.contains(u"SECRET"_s)) << told.toStdString();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].text, u"https://a.example/"_s);

    // Nothing left to open: nothing is handed over, not even a request to come forward.
    const QStringList alone[] = {{u"index.html"_s}, {u"--"_s, u"-x"_s},
                                 {u"http://a.example:8080x/"_s}};
    for (const QStringList& arguments : alone) {
        client.run(arguments);
        EXPECT_EQ(client.finish(), 1) << arguments.join(u' ').toStdString();
    }

    // A site typed without its scheme gets a hint, which does not repeat it.
    client.run({u"example.com/reset?token=SECRET"_s});
    EXPECT_EQ(client.finish(), 1);
    const QString hinted = QString::fromUtf8(client.readAllStandardError());
    EXPECT_TRUE(hinted.contains(u"Did you mean it with \u201chttps://\u201d before it?"_s))
        << hinted.toStdString();
    EXPECT_FALSE(hinted.contains(u"SECRET"_s)) << hinted.toStdString();
    receiveMarker();
    EXPECT_EQ(received.size(), 1);
    EXPECT_TRUE(reopenTokens.isEmpty());
}

// Qt's options that take a value never take a link for it, and a link's bytes reach the
// instance as they were given: those that are no UTF-8 percent-encoded, never replaced.
TEST_F(ClientProgramTest, EveryLinkArrivesAsGiven) {
    const QStringList withOptions[] = {
        {u"-name"_s, u"https://a.example/"_s},
        {u"-display"_s, u"https://a.example/"_s},
        {u"-platform"_s, u"offscreen"_s, u"-title"_s, u"https://a.example/"_s},
    };
    for (const QStringList& arguments : withOptions) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        received.clear();
        client.run(arguments);
        EXPECT_EQ(client.finish(), 0) << client.readAllStandardError().toStdString();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received[0].text, u"https://a.example/"_s);
    }
    EXPECT_TRUE(reopenTokens.isEmpty());

    // The shell's printf makes the bytes no Qt string could carry.
    received.clear();
    client.start(u"sh"_s, {u"-c"_s, u"exec \"$0\" \"$(printf 'https://a.example/caf\\351?q=\\377')\" "
                                    u"\"$(printf 'https://b.example/\\303\\251')\""_s,
                           QStringLiteral(CORVANE_CLIENT_PROGRAM)});
    ASSERT_TRUE(client.waitForStarted());
    EXPECT_EQ(client.finish(), 0) << client.readAllStandardError().toStdString();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].text, u"https://a.example/caf%E9?q=%FF"_s);
    EXPECT_EQ(received[1].text, u"https://b.example/\u00e9"_s);
}

// No instance runs and there is no display to start one on (a terminal over SSH): the
// application says why and that the links were not opened, rather than crashing in Qt.
TEST_F(ClientProgramTest, WithoutAGraphicalSessionSaysSoInsteadOfCrashing) {
    const QString empty = dir.filePath(u"run-empty"_s);
    ASSERT_TRUE(makeRuntimeFolder(empty));
    QProcessEnvironment environment = client.processEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, empty);
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    client.setProcessEnvironment(environment);
    client.run({u"https://a.example/"_s});
    EXPECT_EQ(client.finish(), 1);
    const QString told = QString::fromUtf8(client.readAllStandardError());
    EXPECT_TRUE(told.contains(u"graphical session"_s) && told.contains(u"not opened"_s))
        << told.toStdString();
}

// The instance is busy for longer than a sender used to wait before sending again.
TEST_F(ClientProgramTest, AStalledInstanceOpensTheLinkOnce) {
    client.run({u"https://once.example/"_s});
    // The stall itself: nothing serves the socket meanwhile.
    QThread::msleep(3500);
    EXPECT_EQ(client.finish(), 0) << client.readAllStandardError().toStdString();
    receiveMarker();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(ClientProgramTest, AFolderPlantedInTheTemporaryFolderGetsNothing) {
    // No runtime folder: the fallback is "corvane-<uid>" in $TMPDIR, here someone else's.
    const QString temp = dir.filePath(u"tmp"_s);
    const QString planted = temp + u"/corvane-"_s + QString::number(::getuid());
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
    LinkServer intruder(socketIn(planted), testLog());
    ASSERT_EQ(intruder.listen(), LinkServer::Listen::Listening);
    int stolen = 0;
    QObject::connect(&intruder, &LinkServer::linkReceived, [&] { ++stolen; });
    QProcessEnvironment environment = client.processEnvironment();
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    environment.insert(u"TMPDIR"_s, temp);
    client.setProcessEnvironment(environment);
    client.run({u"https://secret.example/?token=1"_s});
    EXPECT_EQ(client.finish(), 1);
    const QString error = QString::fromUtf8(client.readAllStandardError());
    EXPECT_TRUE(error.contains(planted)) << error.toStdString();
    EXPECT_FALSE(error.contains(u"secret"_s)) << "links may carry secrets";
    EXPECT_EQ(stolen, 0);
}
