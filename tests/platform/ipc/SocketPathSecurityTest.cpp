// What someone may leave at the socket's path: a symbolic link to a file or to a socket
// elsewhere, or a socket of another user. The instance never follows such a link, and the
// client tells a listener of another user nothing, whichever way it was reached.
#include "LinkServerTestSupport.h"
#include "handoff/HandoffClient.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testing_ipc;
using namespace Qt::StringLiterals;
using handoff::HandoffOutcome;

namespace {

handoff::HandoffResult handOffServing(const QString& path, const std::string& link,
                                      handoff::HandoffOptions options = {.timeout = 10s}) {
    return testing_ipc::handOffServing(path, {{link}, "", {}}, options);
}

struct stat lstatOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

} // namespace

TEST(SocketPathSymlink, TheInstanceReplacesThePlantedLinkAndLeavesItsTargetAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"links"_s);
    // What the link points to: a file of the user's, and a socket another program listens on.
    const QString file = dir.filePath(u"notes.txt"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("keep me\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    const QString elsewhere = dir.filePath(u"elsewhere"_s);
    ServedLinks other(elsewhere);
    ASSERT_EQ(other.listen(), LinkServer::Listen::Listening);
    QList<IncomingLink>& toOther = other.received;

    const QString dangling = dir.filePath(u"nothing-here"_s);
    for (const QString& target : {file, elsewhere, dangling}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
            0);
        struct stat before {};
        if (target != dangling)
            before = lstatOf(target);
        {
            ServedLinks mine(path);
            ASSERT_EQ(mine.listen(), LinkServer::Listen::Listening)
                << mine.server.errorString().toStdString();

            // The path is the instance's own socket now, private; the link's target is as it was.
            const struct stat socket = lstatOf(path);
            EXPECT_TRUE(S_ISSOCK(socket.st_mode));
            EXPECT_EQ(socket.st_mode & 07777, 0600u);
            if (target == file) {
                const struct stat after = lstatOf(file);
                EXPECT_TRUE(S_ISREG(after.st_mode));
                EXPECT_EQ(after.st_mode & 07777, 0644u) << "made private through the link";
                EXPECT_EQ(after.st_ino, before.st_ino);
                QFile in(file);
                ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                EXPECT_EQ(in.readAll(), "keep me\n");
            } else if (target == elsewhere) {
                const struct stat after = lstatOf(elsewhere);
                EXPECT_TRUE(S_ISSOCK(after.st_mode));
                EXPECT_EQ(after.st_ino, before.st_ino);
            } else {
                EXPECT_FALSE(QFileInfo::exists(dangling)) << "made at the link's target";
            }

            EXPECT_EQ(handOffServing(path, "https://mine.example/").outcome,
                      HandoffOutcome::Delivered);
            EXPECT_EQ(mine.receivedTexts(), QStringList{u"https://mine.example/"_s});
        }
        // The other program still listens where it did, and got nothing of ours.
        EXPECT_TRUE(toOther.isEmpty());
        EXPECT_EQ(handOffServing(elsewhere, "https://other.example/").outcome,
                  HandoffOutcome::Delivered);
        EXPECT_EQ(textsOf(toOther), QStringList{u"https://other.example/"_s});
        toOther.clear();
        EXPECT_FALSE(QFileInfo::exists(path)) << "the instance removes its socket at the end";
    }
}

// The peer check itself, reached through a planted link: whatever listens at the link's target
// is asked who it belongs to, and here it "belongs" to someone else.
TEST(SocketPathSymlink, TheClientAsksWhoListensAtTheLinksTarget) {
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(u"elsewhere"_s);
    const QString path = dir.filePath(u"links"_s);
    LinkServer listener(elsewhere, testLog());
    ASSERT_EQ(listener.listen(), LinkServer::Listen::Listening);
    int received = 0;
    QObject::connect(&listener, &LinkServer::linkReceived, [&] { ++received; });
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()),
        0);

    const auto refused = handOffServing(path, "https://secret.example/?token=1",
                                        {.peerUid = ::getuid() + 1, .timeout = 10s});
    EXPECT_EQ(refused.outcome, HandoffOutcome::Failed);
    EXPECT_NE(refused.error.find("another user"), std::string::npos) << refused.error;
    EXPECT_EQ(refused.error.find("secret"), std::string::npos) << refused.error;
    // Handed over after the refused client ended: the only link to come.
    EXPECT_EQ(handOffServing(path, "https://after.example/").outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(received, 1);
}

// With a real listener of another user: only root can make one.
class ForeignListenerTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        // The other user may make its socket here, as in the temporary folder.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        ASSERT_TRUE(nobody.ready());
        ASSERT_TRUE(makeRuntimeFolder(runtime));
    }

    QTemporaryDir dir;
    const QString runtime = dir.filePath(u"run"_s);
    const QString foreign = dir.filePath(u"foreign"_s);
    NobodyChild nobody;
};

// A link planted in our own runtime folder, to another user's socket: neither the client nor
// the `corvane` program sends it anything, and the program says so without the link.
TEST_F(ForeignListenerTest, NothingGoesThroughALinkToAnotherUsersSocket) {
    nobody.listenAt(foreign, 2);
    ASSERT_EQ(nobody.report(), 'l');
    const QString path = socketIn(runtime);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(foreign).constData(), QFile::encodeName(path).constData()), 0);

    const auto result =
        handoff::handOff(path.toStdString(), {{"https://secret.example/?t=1"}, "", {}});
    EXPECT_EQ(result.outcome, HandoffOutcome::Failed);
    EXPECT_NE(result.error.find("another user (uid 65534)"), std::string::npos) << result.error;
    EXPECT_EQ(nobody.report(), 'n');

    ClientProgram client(runtime);
    client.run({u"https://secret.example/?t=2"_s});
    EXPECT_EQ(client.finish(), 1) << "neither handed over nor started in its place";
    const QString told = QString::fromUtf8(client.readAllStandardError());
    EXPECT_TRUE(told.contains(u"another user"_s)) << told.toStdString();
    EXPECT_FALSE(told.contains(u"secret"_s)) << "links may carry secrets";
    EXPECT_EQ(nobody.report(), 'n');
}
