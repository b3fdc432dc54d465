#include "IpcTestSupport.h"
#include "platform/ipc/LinkServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testing_ipc;
using namespace Qt::StringLiterals;

namespace {

class LinkServerTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(u"links"_s); }

    // Forwards from another thread while this one turns the event loop for the server.
    bool forward(const QStringList& links) {
        auto result = std::async(std::launch::async, [links, p = path()] { return LinkServer::forward(links, p, 2000); });
        QElapsedTimer timer;
        timer.start();
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return result.get();
    }
};

} // namespace

TEST_F(LinkServerTest, HandsLinksToTheListeningInstanceInOrder) {
    LinkServer server(path());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening);
    QList<IncomingLink> received;
    QObject::connect(&server, &LinkServer::linkReceived, [&](const IncomingLink& link) { received.append(link); });

    ASSERT_TRUE(forward({u"https://a.example/"_s, u"not even a link\nwith a newline"_s}));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].text, u"https://a.example/"_s);
    EXPECT_EQ(received[1].text, u"not even a link\nwith a newline"_s); // judged by the receiver
    // The sender is this process; the chain starts at its parent.
    ASSERT_FALSE(received[0].senderChain.isEmpty());
    EXPECT_EQ(received[0].senderChain.first(), qint64(::getppid()));

    LinkServer second(path());
    EXPECT_EQ(second.listen(), LinkServer::Listen::AnotherInstance) << "one instance per user";

    // Started again without links: the running one is asked to come forward, nothing else.
    int reopened = 0;
    QObject::connect(&server, &LinkServer::reopenRequested, [&] { ++reopened; });
    ASSERT_TRUE(forward({}));
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(received.size(), 2);
}

TEST_F(LinkServerTest, NobodyListeningMeansTheCallerKeepsTheLinks) {
    EXPECT_FALSE(LinkServer::forward({u"https://a.example/"_s}, path(), 200));
}

TEST_F(LinkServerTest, WhatACrashedInstanceLeftIsTakenOver) {
    // Its socket file, and its lock naming a process that is gone.
    QFile stale(path());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QProcess gone;
    gone.start(u"/bin/sleep"_s, {u"0.05"_s});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile lock(path() + u".lock"_s);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\ncorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    LinkServer server(path());
    EXPECT_EQ(server.listen(), LinkServer::Listen::Listening);
}

TEST_F(LinkServerTest, AnInstanceStillStartingIsTheOne) {
    LinkServer starting(path());
    ASSERT_EQ(starting.listen(), LinkServer::Listen::Listening);
    QFile::remove(path()); // as if it had not made its socket yet
    LinkServer second(path());
    EXPECT_EQ(second.listen(), LinkServer::Listen::AnotherInstance);
}

TEST_F(LinkServerTest, GarbageIsRefusedWithoutHarm) {
    LinkServer server(path());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening);
    int received = 0;
    QObject::connect(&server, &LinkServer::linkReceived, [&] { ++received; });
    const QByteArray messages[] = {
        QByteArray("\x00\x00\x00\x07garbage-and-more", 20),            // unknown version
        QByteArray("\x00\x00\x00\x01\x7f\xff\xff\xff", 8),               // a huge length
        QByteArray("\x00\x00\x00\x01\x00\x00\x00\x06\x00\x00\x10\x00" "ab", 14), // a link longer than the message
    };
    for (const QByteArray& message : messages) {
        QLocalSocket socket;
        socket.connectToServer(path());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(message);
        socket.flush();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(forward({u"https://still.works/"_s}));
    EXPECT_EQ(received, 1);
}

// With a real process of another user: only root can make one.
class OtherUserTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        // A folder anyone may use, unlike a runtime folder.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        ASSERT_EQ(::pipe(pipe_), 0);
    }
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    // Runs `work` in a child process as the user "nobody"; it reports one byte through the pipe.
    template <class Work>
    void asNobody(Work work) {
        child_ = ::fork();
        if (child_ == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const char report = work();
            (void)!::write(pipe_[1], &report, 1);
            ::_exit(0);
        }
    }
    char report(std::chrono::milliseconds limit = 5s) {
        char byte = 0;
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        serveUntil([&] { return ::read(pipe_[0], &byte, 1) == 1; }, limit);
        return byte;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(u"links"_s);
    int pipe_[2] = {-1, -1};
    pid_t child_ = 0;
};

TEST_F(OtherUserTest, TheClientTellsAnotherUsersListenerNothing) {
    const sockaddr_un address = socketAddress(path);
    asNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 5) != 0)
            return 'e';
        (void)!::write(pipe_[1], "l", 1);
        const int connection = ::accept(fd, nullptr, nullptr);
        char byte;
        return ::read(connection, &byte, 1) == 1 ? 'y' : 'n'; // anything sent?
    });
    ASSERT_EQ(report(), 'l');
    EXPECT_FALSE(LinkServer::forward({u"https://secret.example/?token=1"_s}, path, 1000));
    EXPECT_EQ(report(), 'n');
}

TEST_F(OtherUserTest, TheServerTakesNothingFromAnotherUser) {
    LinkServer server(path);
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening);
    int received = 0;
    QObject::connect(&server, &LinkServer::linkReceived, [&] { ++received; });
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0); // let the other user in
    const QByteArray message("\x00\x00\x00\x01\x00\x00\x00\x16\x00\x00\x00\x12https://a.example/", 30);
    const sockaddr_un address = socketAddress(path);
    asNobody([&] {
        RawConnection connection(address);
        if (!connection.connected())
            return 'e';
        (void)!::write(connection.fd(), message.constData(), std::size_t(message.size()));
        char byte;
        return ::read(connection.fd(), &byte, 1) == 1 ? 'y' : 'n'; // acknowledged?
    });
    EXPECT_EQ(report(), 'n');
    EXPECT_EQ(received, 0);
}

TEST(ProcessChain, WalksUpThroughParents) {
    const QList<qint64> chain = LinkServer::processChain(::getpid());
    ASSERT_GE(chain.size(), 2);
    EXPECT_EQ(chain[0], qint64(::getpid()));
    EXPECT_EQ(chain[1], qint64(::getppid()));
    EXPECT_TRUE(LinkServer::processChain(0).isEmpty());
    EXPECT_EQ(LinkServer::launcherChain().value(0), qint64(::getppid()));
}
