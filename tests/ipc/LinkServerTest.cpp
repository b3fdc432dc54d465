#include "platform/ipc/LinkServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

#include <future>
#include <unistd.h>

using namespace corvane;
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
    ASSERT_TRUE(server.listen());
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
    EXPECT_FALSE(second.listen()) << "one instance per user";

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
    EXPECT_TRUE(server.listen());
}

TEST_F(LinkServerTest, AnInstanceStillStartingIsTheOne) {
    LinkServer starting(path());
    ASSERT_TRUE(starting.listen());
    QFile::remove(path()); // as if it had not made its socket yet
    LinkServer second(path());
    EXPECT_FALSE(second.listen());
}

TEST_F(LinkServerTest, GarbageIsRefusedWithoutHarm) {
    LinkServer server(path());
    ASSERT_TRUE(server.listen());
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

TEST(ProcessChain, WalksUpThroughParents) {
    const QList<qint64> chain = LinkServer::processChain(::getpid());
    ASSERT_GE(chain.size(), 2);
    EXPECT_EQ(chain[0], qint64(::getpid()));
    EXPECT_EQ(chain[1], qint64(::getppid()));
    EXPECT_TRUE(LinkServer::processChain(0).isEmpty());
    EXPECT_EQ(LinkServer::launcherChain().value(0), qint64(::getppid()));
}
