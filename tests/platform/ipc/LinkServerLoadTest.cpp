// The instance's LinkServer under a burst of clicks: many `corvane` processes at once, each with
// its own hand-off, some connections that never finish, and nothing lost or opened twice.
#include "IpcTestSupport.h"
#include "TestLog.h"
#include "handoff/HandoffClient.h"
#include "platform/ipc/LinkServer.h"

#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace corvane;
using namespace corvane::testing_ipc;
using namespace Qt::StringLiterals;

namespace {

constexpr int senders = 20;
constexpr int linksPerSender = 50;

std::string linkOf(int sender, int index) {
    return "https://load.example/" + std::to_string(sender) + "/" + std::to_string(index) +
           "?q=" + std::to_string(sender * linksPerSender + index);
}

using Connections = std::vector<std::unique_ptr<RawConnection>>;

} // namespace

TEST(LinkServerLoad, ParallelHandOffsArriveOnceEachInTheirSendersOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"links"_s);
    LinkServer server(path, testLog());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    // Short, so the connections that never finish go within the test; long enough that the
    // senders' own connections, read as soon as the loop turns, never meet it.
    server.setReadTimeout(2s);
    QList<IncomingLink> received;
    int reopened = 0;
    QObject::connect(&server, &LinkServer::linkReceived,
                     [&](const IncomingLink& link) { received.append(link); });
    QObject::connect(&server, &LinkServer::reopenRequested, [&] { ++reopened; });

    // Before the burst: connections that send nothing, and one that stops inside a message.
    Connections stalled;
    for (int i = 0; i < 8; ++i)
        stalled.push_back(std::make_unique<RawConnection>(path));
    auto halfMessage = std::make_unique<RawConnection>(path);
    ASSERT_TRUE(
        halfMessage->send(handoff::encodeMessage({handoff::newHandoffId(), "", {}, {linkOf(99, 0)}})
                              .substr(0, handoff::headerBytes + 20)));
    stalled.push_back(std::move(halfMessage));

    // Each sender hands its links over one at a time, each a hand-off of its own, as a
    // `corvane` process per click would; what went wrong, by link.
    std::atomic<int> delivered = 0;
    std::vector<std::future<std::vector<std::string>>> running;
    for (int sender = 0; sender < senders; ++sender) {
        running.push_back(std::async(std::launch::async, [&, sender] {
            std::vector<std::string> failures;
            for (int index = 0; index < linksPerSender; ++index) {
                const auto result = handoff::handOff(
                    path.toStdString(), {{linkOf(sender, index)}, "", {4242}}, {.timeout = 30s});
                if (result.outcome == handoff::HandoffOutcome::Delivered)
                    ++delivered;
                else
                    failures.push_back(linkOf(sender, index) + ": " + result.error);
            }
            return failures;
        }));
    }
    // During the burst: more connections that send nothing.
    auto openedDuring = std::async(std::launch::async, [&] {
        Connections opened;
        while (delivered < senders * linksPerSender / 4)
            std::this_thread::sleep_for(1ms);
        for (int i = 0; i < 8; ++i)
            opened.push_back(std::make_unique<RawConnection>(path));
        return opened;
    });

    const auto ready = [](const auto& future) {
        return future.wait_for(0ms) == std::future_status::ready;
    };
    ASSERT_TRUE(serveUntil(
        [&] {
            return ready(openedDuring) &&
                   std::all_of(running.begin(), running.end(), [&](auto& f) { return ready(f); });
        },
        120s))
        << delivered << " links delivered so far";
    for (auto& sender : running) {
        const std::vector<std::string> failures = sender.get();
        EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
    }
    for (auto& connection : openedDuring.get())
        stalled.push_back(std::move(connection));

    // Exactly the links sent, each once, and each sender's in the order it sent them.
    ASSERT_EQ(received.size(), senders * linksPerSender);
    QHash<QString, int> seen;
    QList<int> nextOf(senders, 0);
    for (const IncomingLink& link : received) {
        ++seen[link.text];
        const QStringList parts = link.text.split(u'/');
        const int sender = parts.value(3).toInt();
        ASSERT_TRUE(sender >= 0 && sender < senders) << link.text.toStdString();
        EXPECT_EQ(link.text, QString::fromStdString(linkOf(sender, nextOf[sender]++)))
            << "out of order for sender " << sender;
        EXPECT_EQ(link.senderChain, QList<qint64>{4242});
    }
    EXPECT_EQ(seen.size(), senders * linksPerSender) << "a link arrived twice";
    EXPECT_EQ(nextOf, QList<int>(senders, linksPerSender));
    EXPECT_EQ(reopened, 0);

    // The connections that never finished were dropped without an answer, and took nothing.
    for (const auto& connection : stalled) {
        ASSERT_TRUE(connection->connected());
        EXPECT_TRUE(connection->closedWithoutAnswer(20s));
    }
    received.clear();

    // The burst left nothing behind: the next click is answered, and is the only link to come
    // after the connections that never finished were dropped.
    auto next = std::async(std::launch::async, [&] {
        return handoff::handOff(path.toStdString(), {{"https://after.example/"}, "", {}},
                                {.timeout = 10s});
    });
    ASSERT_TRUE(serveUntil([&] { return ready(next); }, 20s));
    EXPECT_EQ(next.get().outcome, handoff::HandoffOutcome::Delivered);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].text, u"https://after.example/"_s);
}
