// The instance's side of the hand-off, driven by the real client (handoff/HandoffClient) from
// another thread, and by connections made by hand for what that client never sends.
#include "LinkServerTestSupport.h"
#include "handoff/HandoffClient.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testing_ipc;
using namespace Qt::StringLiterals;
using handoff::HandoffOutcome;

namespace {

handoff::HandoffMessage aMessage(std::vector<std::string> links = {"https://a.example/"}) {
    return {handoff::newHandoffId(), "token", {4242, 17}, std::move(links)};
}

class LinkServerTest : public testing::Test, protected TestFolder, protected ServedLinks {
protected:
    LinkServerTest() : ServedLinks(dir.filePath(u"links"_s)) {}

    void SetUp() override {
        ASSERT_EQ(listen(), LinkServer::Listen::Listening) << server.errorString().toStdString();
    }
};

} // namespace

TEST_F(LinkServerTest, HandsLinksOverInOrderWithTheirSenderAndToken) {
    const auto result = handOffServing(
        path, {{"https://a.example/", "not even a link\nwith a newline", "https://a.example/caf\xe9"},
               "token-1", {4242, 17}});
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered) << result.error;
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0].text, u"https://a.example/"_s);
    EXPECT_EQ(received[1].text, u"not even a link\nwith a newline"_s); // judged by the receiver
    // A byte that is no UTF-8 is percent-encoded, never replaced.
    EXPECT_EQ(received[2].text, u"https://a.example/caf%E9"_s);
    for (const IncomingLink& link : received) {
        EXPECT_EQ(link.senderChain, (QList<qint64>{4242, 17}));
        EXPECT_EQ(link.activationToken, u"token-1"_s);
    }
    EXPECT_TRUE(reopenTokens.isEmpty());

    // Started again without links: the running one is asked to come forward, nothing else.
    EXPECT_EQ(handOffServing(path, {{}, "token-2", {}}).outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(reopenTokens, QStringList{u"token-2"_s});
    EXPECT_EQ(received.size(), 3);
}

// The sandbox portal names the window a link came from in the handler's environment; the
// instance reads it from the sender's, taking only a handle of a known shape.
TEST(LinkServerSender, TheParentWindowComesFromTheSendersEnvironment) {
    const struct {
        const char* value;
        QString expected;
    } cases[] = {
        {"x11:1e00003", u"x11:1e00003"_s},
        {"wayland:Ab-9_x.y", u"wayland:Ab-9_x.y"_s},
        {"x11:1e00003;rm -rf ~", QString()},
        {"", QString()},
    };
    for (const auto& c : cases) {
        QProcess sender;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PARENT_WINDOW_ID"_s, QString::fromUtf8(c.value));
        sender.setProcessEnvironment(environment);
        sender.start(u"sleep"_s, {u"30"_s});
        ASSERT_TRUE(sender.waitForStarted());
        // "Started" comes as the new program replaces the old, a moment before the kernel
        // shows its environment; a real sender has long been running.
        const QString shownEnvironment = u"/proc/%1/environ"_s.arg(sender.processId());
        for (int i = 0; i < 200; ++i) {
            QFile file(shownEnvironment);
            if (file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty())
                break;
            QThread::msleep(10);
        }
        EXPECT_EQ(LinkServer::parentWindowOf(sender.processId()), c.expected) << c.value;
        sender.kill();
        sender.waitForFinished();
    }
    EXPECT_EQ(LinkServer::parentWindowOf(0x7ffffff0), QString());
}

TEST(LinkServerListen, OneInstancePerUserAndWhatACrashedOneLeftIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"links"_s);
    EXPECT_EQ(handoff::handOff(path.toStdString(), {{"https://a.example/"}, "", {}}).outcome,
              HandoffOutcome::NoInstance);
    {
        // A crashed instance: its socket, nobody listening, and its lock naming a process that is
        // gone.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = socketAddress(path);
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        EXPECT_EQ(handoff::handOff(path.toStdString(), {{"https://a.example/"}, "", {}}).outcome,
                  HandoffOutcome::NoInstance);
        QProcess gone;
        gone.start(u"/bin/true"_s);
        ASSERT_TRUE(gone.waitForStarted());
        const qint64 pid = gone.processId();
        ASSERT_TRUE(gone.waitForFinished());
        QFile lock(path + u".lock"_s);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\ncorvane\n" + QSysInfo::machineHostName().toUtf8() +
                   "\n");
    }
    LinkServer server(path, testLog());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening);
    int received = 0;
    QObject::connect(&server, &LinkServer::linkReceived, [&] { ++received; });
    EXPECT_EQ(handOffServing(path, {{"https://a.example/"}, "", {}}).outcome,
              HandoffOutcome::Delivered);
    EXPECT_EQ(received, 1);

    LinkServer second(path, testLog());
    EXPECT_EQ(second.listen(), LinkServer::Listen::AnotherInstance);
    QFile::remove(path); // as if the first had not made its socket yet: it is still the one
    LinkServer third(path, testLog());
    EXPECT_EQ(third.listen(), LinkServer::Listen::AnotherInstance);
}

namespace {

// A lock in QLockFile's format: pid, application, host.
QByteArray lockText(qint64 pid, const QString& application, const QString& host) {
    return QByteArray::number(pid) + '\n' + application.toUtf8() + '\n' + host.toUtf8() + '\n';
}

QString thisHost() {
    return QSysInfo::machineHostName();
}

qint64 goneProcess() {
    QProcess gone;
    gone.start(u"/bin/true"_s);
    gone.waitForStarted();
    const qint64 pid = gone.processId();
    gone.waitForFinished();
    return pid;
}

// Writes a lock file as another process left it, `age` ago.
void writeLock(const QString& file, const QByteArray& contents, std::chrono::seconds age) {
    QFile lock(file);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(lock.write(contents), contents.size());
    ASSERT_TRUE(lock.flush());
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age.count()),
                                 QFileDevice::FileModificationTime));
}

QByteArray contentsOf(const QString& file) {
    QFile lock(file);
    return lock.open(QIODevice::ReadOnly) ? lock.readAll() : QByteArray("(no file)");
}

} // namespace

// A lock whose owner can't be shown to be alive is taken over when nobody listens; a lock that a
// live process holds (or is still writing) never is, listening or not.
TEST(LinkServerListen, ALockNobodyCanOwnIsTakenOverAndALiveOnesNever) {
    // A process of another program that runs throughout, in whose name a lock can be written.
    struct LiveProcess : QProcess {
        ~LiveProcess() override {
            kill();
            waitForFinished();
        }
    } live;
    live.start(u"sleep"_s, {u"60"_s});
    ASSERT_TRUE(live.waitForStarted());
    const qint64 livePid = live.processId();
    const QString liveName =
        QFileInfo(QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(livePid))).fileName();
    ASSERT_FALSE(liveName.isEmpty());
    const QByteArray liveLock = lockText(livePid, liveName, thisHost());

    enum class Besides {
        Nothing,
        FileLockHeld,   // a live process holds the lock file's own lock (flock)
        WrittenSoon,    // a live process writes its lock a moment later
        SomeoneListens, // an instance answers at the socket
    };
    const struct {
        const char* what;
        QByteArray contents;
        std::chrono::seconds age;
        Besides besides;
        bool takenOver;
    } cases[] = {
        {"empty, from a crash before it was written", "", 3600s, Besides::Nothing, true},
        {"empty, from a crash just now", "", 0s, Besides::Nothing, true},
        {"garbage", QByteArray("\xff\xfe\0 not a lock\n\n", 16), 3600s, Besides::Nothing, true},
        {"a pid no process can have", "-17\ncorvane\n" + thisHost().toUtf8() + '\n', 3600s,
         Besides::Nothing, true},
        {"another host's, whatever runs here under its pid",
         lockText(livePid, liveName, u"elsewhere.invalid"_s), 60s, Besides::Nothing, true},
        {"a pid that is gone", lockText(goneProcess(), u"corvane"_s, thisHost()), 60s,
         Besides::Nothing, true},
        {"a live process's, not listening yet", liveLock, 3600s, Besides::Nothing, false},
        {"empty, being written by a live process", "", 0s, Besides::WrittenSoon, false},
        {"empty, made just now by a live process that holds it", "", 0s, Besides::FileLockHeld,
         false},
        {"garbage, while an instance answers", "garbage", 3600s, Besides::SomeoneListens, false},
        {"another host's, while an instance answers",
         lockText(goneProcess(), u"corvane"_s, u"elsewhere.invalid"_s), 3600s,
         Besides::SomeoneListens, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"links"_s);
        const QString lockFile = path + u".lock"_s;
        writeLock(lockFile, c.contents, c.age);
        int held = -1;
        int listener = -1;
        std::future<void> writer;
        switch (c.besides) {
        case Besides::Nothing:
            break;
        case Besides::FileLockHeld:
            held = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
            break;
        case Besides::WrittenSoon:
            writer = std::async(std::launch::async, [&] {
                std::this_thread::sleep_for(200ms);
                QFile lock(lockFile);
                if (lock.open(QIODevice::WriteOnly | QIODevice::Append))
                    lock.write(liveLock);
            });
            break;
        case Besides::SomeoneListens: {
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = socketAddress(path);
            ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                      0);
            ASSERT_EQ(::listen(listener, 8), 0);
            break;
        }
        }

        LinkServer server(path, testLog());
        const LinkServer::Listen outcome = server.listen();
        if (writer.valid())
            writer.get();
        if (c.takenOver) {
            EXPECT_EQ(outcome, LinkServer::Listen::Listening) << server.errorString().toStdString();
            qint64 owner = 0;
            EXPECT_TRUE(QLockFile(lockFile).getLockInfo(&owner, nullptr, nullptr));
            EXPECT_EQ(owner, QCoreApplication::applicationPid());
            EXPECT_TRUE(RawConnection(path).connected());
        } else {
            EXPECT_EQ(outcome, LinkServer::Listen::AnotherInstance);
            const QByteArray expected =
                c.besides == Besides::WrittenSoon ? c.contents + liveLock : c.contents;
            EXPECT_EQ(contentsOf(lockFile), expected);
        }
        EXPECT_FALSE(QFile::exists(lockFile + u".rmlock"_s));
        if (held >= 0)
            ::close(held);
        if (listener >= 0)
            ::close(listener);
    }
}

// Instances started at once over a lock a crash left empty: exactly one takes it over and listens.
// Each runs in a process of its own, as the lock is between processes.
TEST(LinkServerListen, InstancesStartedTogetherOverAnAbandonedLockEndWithOneListening) {
    constexpr int instances = 6;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"links"_s);
        writeLock(path + u".lock"_s, "", 3600s);
        int start[2], results[2], hold[2];
        ASSERT_EQ(::pipe2(start, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < instances; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(start[1]);
                ::close(hold[1]);
                char byte;
                (void)!::read(start[0], &byte, 1); // all go when the test closes its end
                LinkServer server(path, testLog());
                const char outcome = char('0' + int(server.listen()));
                (void)!::write(results[1], &outcome, 1);
                (void)!::read(hold[0], &byte, 1); // the one keeps its lock until the round ends
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(start[0]);
        ::close(results[1]);
        ::close(hold[0]);
        ::close(start[1]);
        std::string outcomes;
        pollfd wait{results[0], POLLIN, 0};
        while (outcomes.size() < std::size_t(instances) && ::poll(&wait, 1, 10'000) > 0) {
            char byte;
            if (::read(results[0], &byte, 1) != 1)
                break;
            outcomes += byte;
        }
        EXPECT_EQ(outcomes.size(), std::size_t(instances));
        EXPECT_EQ(std::ranges::count(outcomes, '0' + int(LinkServer::Listen::Listening)), 1)
            << outcomes;
        EXPECT_EQ(std::ranges::count(outcomes, '0' + int(LinkServer::Listen::AnotherInstance)),
                  instances - 1)
            << outcomes;
        EXPECT_TRUE(RawConnection(path).connected());
        ::close(hold[1]);
        ::close(results[0]);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
    }
}

// `corvane --ask-next`: a message without links whose flag asks for the prompt for the next
// link brings nothing forward.
TEST_F(LinkServerTest, TheNextLinkIsAskedForWithoutComingForward) {
    int asked = 0;
    QObject::connect(&server, &LinkServer::nextLinkAskedFor, [&] { ++asked; });
    EXPECT_EQ(handOffServing(path, {{}, "token", {4242}, true}).outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(reopenTokens.isEmpty());
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(LinkServerTest, MalformedMessagesAreRefusedWithoutHarm) {
    server.setReadTimeout(60s); // a refusal closes at once, not at the timeout
    const auto withNumberAt = [](std::string bytes, std::size_t at, std::uint32_t value) {
        bytes[at] = char(value >> 24), bytes[at + 1] = char(value >> 16);
        bytes[at + 2] = char(value >> 8), bytes[at + 3] = char(value);
        return bytes;
    };
    const std::string valid = handoff::encodeMessage(aMessage());
    // Header, id, the token "token", the chain of two, then the link count.
    const std::size_t linkCountAt = 8 + 16 + 4 + 5 + 4 + 8;
    auto tooLongChain = aMessage();
    tooLongChain.senderChain.assign(handoff::maxChainLength + 1, 7);
    auto tooLongToken = aMessage();
    tooLongToken.activationToken.assign(handoff::maxTokenBytes + 1, 't');
    const struct {
        const char* what;
        std::string bytes;
        bool senderFinishes; // shuts its side after sending
    } cases[] = {
        {"the first format, without id",
         std::string("\0\0\0\1\0\0\0\x16\0\0\0\x12https://a.example/", 30), false},
        {"an unknown version", withNumberAt(valid, 0, 4), false},
        {"links sent as settings", withNumberAt(valid, 0, handoff::settingsWireVersion), false},
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", false},
        {"a length over the limit", withNumberAt(valid, 4, handoff::maxBodyBytes + 1).substr(0, 8),
         false},
        {"truncated", valid.substr(0, valid.size() - 3), true},
        {"only part of a header", valid.substr(0, 5), true},
        {"more links than the body holds", withNumberAt(valid, linkCountAt, 1000), false},
        {"a link longer than the body", withNumberAt(valid, linkCountAt + 4, 0x1000), false},
        {"bytes after the links", withNumberAt(valid + 'x', 4, std::uint32_t(valid.size() - 8 + 1)),
         false},
        {"a chain over the limit", handoff::encodeMessage(tooLongChain), false},
        {"a token over the limit", handoff::encodeMessage(tooLongToken), false},
    };
    for (const auto& c : cases) {
        RawConnection connection(path);
        ASSERT_TRUE(connection.connected());
        connection.send(c.bytes);
        if (c.senderFinishes)
            connection.finishSending();
        EXPECT_TRUE(connection.closedWithoutAnswer()) << c.what;
    }
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(reopenTokens.isEmpty());
    EXPECT_EQ(handOffServing(path, {{"https://still.works/"}, "", {}}).outcome,
              HandoffOutcome::Delivered);
    EXPECT_EQ(receivedTexts(), QStringList{u"https://still.works/"_s});
}

// `corvane --import-settings` hands the settings over and waits for the instance's answer.
TEST_F(LinkServerTest, SettingsAreAnsweredByTheirHandlerAndRefusedWithoutOne) {
    const auto handSettings = [this](handoff::ImportStep step, const std::string& settings, std::string& answer) {
        auto result = std::async(std::launch::async, [&] {
            return handoff::handSettings(path.toStdString(), step, true, settings, answer, {.timeout = 10s});
        });
        serveUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }, 20s);
        return result.get();
    };
    std::string answer = "left from before";
    // An instance that takes no settings (as one from before they were handed over) closes the
    // connection unanswered, and the client can tell that from a refusal.
    auto result = handSettings(handoff::ImportStep::Preview, "{}", answer);
    EXPECT_EQ(result.outcome, HandoffOutcome::Failed);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(answer, "");

    QList<LinkServer::SettingsRequest> requests;
    LinkServer::SettingsAnswer next;
    server.setSettingsHandler([&](const LinkServer::SettingsRequest& request) {
        requests.append(request);
        return next;
    });
    next = {true, u"Site rules: 1 added\n  + a.example → Work"_s};
    result = handSettings(handoff::ImportStep::Preview, "{\"format\": 1}", answer);
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(answer, "Site rules: 1 added\n  + a.example → Work");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].settings, QByteArray("{\"format\": 1}"));
    EXPECT_TRUE(requests[0].replace);
    EXPECT_FALSE(requests[0].apply);

    next = {false, u"Site rule 1 has no profile."_s};
    result = handSettings(handoff::ImportStep::Apply, "{}", answer);
    EXPECT_EQ(result.outcome, HandoffOutcome::Failed);
    EXPECT_EQ(result.error, "Site rule 1 has no profile.");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].apply);

    // Settings as large as a file may be, and an answer far beyond what the socket buffers at
    // once, arrive whole.
    const std::string large(handoff::maxSettingsBytes, 's');
    next = {true, QString(8 << 20, u'a')};
    result = handSettings(handoff::ImportStep::Preview, large, answer);
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(answer.size(), std::size_t(8 << 20));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[2].settings.size(), qsizetype(large.size()));

    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(handOffServing(path, {{"https://still.works/"}, "", {}}).outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(receivedTexts(), QStringList{u"https://still.works/"_s});
}

// A sender that sends again what was taken (it gave up waiting, say) opens nothing twice.
TEST_F(LinkServerTest, AMessageSentAgainIsAcknowledgedButOpenedOnce) {
    const handoff::HandoffMessage message = aMessage();
    const std::string ack = handoff::encodeAck(message.id);
    RawConnection first(path);
    for (int copy = 0; copy < 2; ++copy) {
        first.send(handoff::encodeMessage(message));
        EXPECT_EQ(first.answer(ack.size()), ack);
    }
    RawConnection second(path);
    second.send(handoff::encodeMessage(message));
    EXPECT_EQ(second.answer(ack.size()), ack);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LinkServerTest, ABatchOfAnySizeArrivesWholeAndInOrder) {
    handoff::HandoffRequest request{{}, "token", {4242}};
    QStringList expected;
    for (int i = 0; i < 11001; ++i) {
        request.links.push_back("https://example.com/a/long/path/to/page/number/" +
                                std::to_string(i) +
                                "?with=a&query=string&that=makes&it=about&a=hundred");
        expected.append(QString::fromStdString(request.links.back()));
    }
    auto result = handOffServing(path, request);
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered) << result.error;
    EXPECT_TRUE(result.tooLong.empty());
    EXPECT_EQ(receivedTexts(), expected);

    // A link too long to go in any message is the only one refused, by its position.
    received.clear();
    request.links = {"https://a.example/", std::string(handoff::maxBodyBytes, 'x'),
                     "https://b.example/"};
    result = handOffServing(path, request);
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered) << result.error;
    EXPECT_EQ(result.tooLong, std::vector<std::size_t>{1});
    EXPECT_EQ(receivedTexts(), (QStringList{u"https://a.example/"_s, u"https://b.example/"_s}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(handoff::reportHandoff(result, request.links.size()), 1);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("link 2 of 3 is too long"), std::string::npos) << told;
    EXPECT_EQ(told.find("xxxx"), std::string::npos) << "links may carry secrets";

    // Nothing short enough: nothing is taken, and the sender says so.
    result = handOffServing(path, {{std::string(handoff::maxBodyBytes, 'x')}, "", {}});
    EXPECT_EQ(result.outcome, HandoffOutcome::Failed);
    EXPECT_EQ(result.tooLong, std::vector<std::size_t>{0});
}

// Routing thousands of links takes the instance time, during which it reads nothing: that time
// is its own, not the sender's silence. A batch whose every message is handled for longer than
// a sender may stay silent arrives whole, and so does what another sender sent meanwhile.
TEST_F(LinkServerTest, LinksHandledSlowlyCostNoSenderItsNextMessage) {
    server.setReadTimeout(200ms);
    constexpr int count = 20000;
    std::optional<RawConnection> waiting;
    const handoff::HandoffMessage meanwhile = aMessage({"https://meanwhile.example/"});
    QObject::connect(&server, &LinkServer::linkReceived, [&](const IncomingLink& link) {
        // Each message holds thousands: every one of them is handled slowly.
        if (received.size() % 4000 != 1)
            return;
        QThread::msleep(500);
        // The other sender's message comes while this one's links are handled.
        if (received.size() == 1)
            waiting->send(handoff::encodeMessage(meanwhile));
        (void)link;
    });
    handoff::HandoffRequest request{{}, "token", {4242}};
    for (int i = 0; i < count; ++i)
        request.links.push_back("https://example.com/a/long/path/to/page/number/" +
                                std::to_string(i) + "?with=a&query=string&that=makes&it=longer");
    ASSERT_GT(handoff::planMessages(request).messages.size(), 1u);
    // Connected once the batch is built (which takes a busy machine a while): until the batch
    // arrives it is silent for a moment only, shorter than the read timeout.
    waiting.emplace(path);
    ASSERT_TRUE(waiting->connected());
    const auto result = handOffServing(path, request);
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered) << result.error;
    EXPECT_EQ(waiting->answer(handoff::ackBytes), handoff::encodeAck(meanwhile.id));
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected.append(QString::fromStdString(request.links[std::size_t(i)]));
    QStringList texts = receivedTexts();
    EXPECT_EQ(texts.removeAll(u"https://meanwhile.example/"_s), 1);
    ASSERT_EQ(texts.size(), count);
    EXPECT_EQ(texts, expected);

    // A sender that is silent is still dropped, however busy the instance was before.
    RawConnection stalled(path);
    stalled.send(handoff::encodeMessage(aMessage()).substr(0, 20));
    EXPECT_TRUE(stalled.closedWithoutAnswer());
}

namespace {

// A journal in memory that can be made to fail, as a full disk does.
class RecordingJournal final : public LinkJournal {
public:
    std::optional<QList<quint64>> keep(const QStringList& links) override {
        if (full)
            return std::nullopt;
        QList<quint64> entries;
        for (const QString& link : links) {
            kept.append({next, link});
            entries.append(next++);
        }
        return entries;
    }
    bool hasRoomFor(const QStringList&) const override { return room; }
    void done(quint64) override {}
    QList<JournaledLink> left() const override { return {}; }
    bool claimLeftOver(const QString& link) override { return leftOvers.removeOne(link); }

    QList<JournaledLink> kept;
    QStringList leftOvers; // an earlier instance's, still to be opened
    quint64 next = 7;
    bool full = false;
    bool room = true;
};

} // namespace

// A message's links are journaled before it is acknowledged, each link carrying its entry; a
// message sent again is not journaled again, and one the journal can't keep is taken all the
// same.
TEST_F(LinkServerTest, LinksAreJournaledBeforeTheyAreAcknowledged) {
    RecordingJournal journal;
    server.setJournal(&journal);
    const handoff::HandoffMessage message = aMessage({"https://a.example/", "https://b.example/"});
    RawConnection sender(path);
    sender.send(handoff::encodeMessage(message));
    ASSERT_EQ(sender.answer(handoff::ackBytes), handoff::encodeAck(message.id));
    EXPECT_EQ(journal.kept, (QList<JournaledLink>{{7, u"https://a.example/"_s}, {8, u"https://b.example/"_s}}));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].journalEntry, 7u);
    EXPECT_EQ(received[1].journalEntry, 8u);

    sender.send(handoff::encodeMessage(message));
    ASSERT_EQ(sender.answer(handoff::ackBytes), handoff::encodeAck(message.id));
    EXPECT_EQ(journal.kept.size(), 2);

    journal.full = true;
    EXPECT_EQ(handOffServing(path, {{"https://c.example/"}, "", {}}).outcome, HandoffOutcome::Delivered);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[2].journalEntry, std::nullopt);
}

// A link an earlier instance kept and ended before confirming, sent again by its sender, opens
// once: from the journal. Each left-over link stands for one copy only, and a message of such
// links alone asks for nothing else (it is no "come forward").
TEST_F(LinkServerTest, ALinkLeftOverAndSentAgainOpensOnce) {
    RecordingJournal journal;
    journal.leftOvers = {u"https://a.example/"_s, u"https://b.example/"_s};
    server.setJournal(&journal);
    EXPECT_EQ(handOffServing(path, {{"https://a.example/", "https://c.example/"}, "", {}}).outcome,
              HandoffOutcome::Delivered);
    EXPECT_EQ(handOffServing(path, {{"https://b.example/"}, "", {}}).outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(handOffServing(path, {{"https://a.example/"}, "", {}}).outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(receivedTexts(), (QStringList{u"https://c.example/"_s, u"https://a.example/"_s}));
    EXPECT_TRUE(reopenTokens.isEmpty());
    ASSERT_EQ(journal.kept.size(), 2);
}

// Where the journal has no room left (as many links as it keeps wait behind a prompt), a
// message is refused whole, never acknowledged: its sender says the links were not taken,
// rather than being told they were and losing them to a journal too large to read back.
TEST_F(LinkServerTest, LinksTheJournalHasNoRoomForAreRefused) {
    RecordingJournal journal;
    journal.room = false;
    server.setJournal(&journal);
    const auto result = handOffServing(path, {{"https://a.example/"}, "", {}});
    EXPECT_EQ(result.outcome, HandoffOutcome::Failed);
    // All the sender knows: the same silence comes from an instance that ended after keeping them.
    EXPECT_NE(result.error.find("did not confirm the links; they may still open"), std::string::npos)
        << result.error;
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(journal.kept.isEmpty());
    journal.room = true;
    EXPECT_EQ(handOffServing(path, {{"https://b.example/"}, "", {}}).outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(receivedTexts(), QStringList{u"https://b.example/"_s});
}

TEST_F(LinkServerTest, KeepsListeningThroughAShortageOfDescriptors) {
    server.setReadTimeout(60s); // no connection is dropped to make room
    // A sender's message waits in the backlog while every descriptor of this process is taken.
    RawConnection waiting(path);
    ASSERT_TRUE(waiting.connected());
    const handoff::HandoffMessage message = aMessage({"https://during.example/"});
    waiting.send(handoff::encodeMessage(message));
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    serveFor(300ms); // the server can't accept meanwhile
    for (const int fd : taken)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

    EXPECT_EQ(waiting.answer(handoff::ackBytes), handoff::encodeAck(message.id));
    EXPECT_EQ(handOffServing(path, {{"https://after.example/"}, "", {}}).outcome,
              HandoffOutcome::Delivered);
    EXPECT_EQ(receivedTexts(),
              (QStringList{u"https://during.example/"_s, u"https://after.example/"_s}));
}

TEST_F(LinkServerTest, DropsConnectionsThatSendNoFullMessage) {
    server.setReadTimeout(200ms);
    RawConnection stalled(path);
    stalled.send(handoff::encodeMessage(aMessage()).substr(0, 20));
    EXPECT_TRUE(stalled.closedWithoutAnswer());
    // More idle connections than the server serves at once: they go, and links get through.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 80; ++i)
        idle.push_back(std::make_unique<RawConnection>(path));
    EXPECT_EQ(handOffServing(path, {{"https://a.example/"}, "", {}}).outcome,
              HandoffOutcome::Delivered);
    EXPECT_EQ(received.size(), 1);
}

// Senders that trickle a byte now and then, never falling silent for long, in every slot the
// server has: each gets its deadline for the whole message and no more, and a click's link
// arrives while they go on trickling.
TEST_F(LinkServerTest, SendersThatTrickleHoldNoLinkBack) {
    server.setReadTimeout(500ms);
    const std::string crawl = handoff::encodeMessage(aMessage({"https://crawl.example/" + std::string(4000, 'a')}));
    std::vector<std::unique_ptr<RawConnection>> tricklers;
    for (int i = 0; i < 64; ++i) {
        tricklers.push_back(std::make_unique<RawConnection>(path));
        ASSERT_TRUE(tricklers.back()->connected());
    }
    QElapsedTimer trickling;
    trickling.start();
    std::size_t sent = 0;
    const auto trickle = [&] {
        if (trickling.elapsed() < qint64(sent) * 100)
            return;
        for (const auto& trickler : tricklers)
            ::send(trickler->fd(), crawl.data() + sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ++sent;
    };
    ASSERT_TRUE(serveUntil([&] { return trickle(), sent >= 2; }));

    auto result = std::async(std::launch::async, [&] {
        return handoff::handOff(path.toStdString(), {{"https://clicked.example/"}, "", {}}, {.timeout = 20s});
    });
    // The tricklers never stop while the link is on its way.
    EXPECT_TRUE(serveUntil([&] { return trickle(), result.wait_for(0ms) == std::future_status::ready; }, 20s));
    EXPECT_LT(sent, crawl.size());
    EXPECT_EQ(result.get().outcome, HandoffOutcome::Delivered);
    EXPECT_EQ(receivedTexts(), QStringList{u"https://clicked.example/"_s});
}

// Connections that send nothing hold no slot a sender needs. Far more of them than the server
// serves at once, each allowed to stay much longer than the sender waits: a click's link still
// arrives, and a sender that has begun its message keeps its place meanwhile.
TEST_F(LinkServerTest, IdleConnectionsMakeRoomForSendersThatSend) {
    server.setReadTimeout(60s);
    const handoff::HandoffMessage slow = aMessage({"https://slow.example/"});
    const std::string slowBytes = handoff::encodeMessage(slow);
    RawConnection begun(path);
    ASSERT_TRUE(begun.send(slowBytes.substr(0, 20)));
    serveFor(50ms); // taken before the others come
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawConnection>(path));
        ASSERT_TRUE(idle.back()->connected());
    }

    const auto result = handOffServing(path, {{"https://clicked.example/"}, "", {}});
    EXPECT_EQ(result.outcome, HandoffOutcome::Delivered) << result.error;
    EXPECT_EQ(receivedTexts(), QStringList{u"https://clicked.example/"_s});

    ASSERT_TRUE(begun.send(slowBytes.substr(20)));
    EXPECT_EQ(begun.answer(handoff::ackBytes), handoff::encodeAck(slow.id));
    EXPECT_EQ(receivedTexts(),
              (QStringList{u"https://clicked.example/"_s, u"https://slow.example/"_s}));
}

// Out of descriptors, those held by connections that send nothing are freed for the ones
// waiting, rather than waiting for them to time out.
TEST_F(LinkServerTest, OutOfDescriptorsIdleConnectionsMakeRoom) {
    server.setReadTimeout(60s);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawConnection>(path));
        ASSERT_TRUE(idle.back()->connected());
    }
    RawConnection sender(path);
    const handoff::HandoffMessage message = aMessage({"https://clicked.example/"});
    ASSERT_TRUE(sender.send(handoff::encodeMessage(message)));

    // A few descriptors are left to this process: far fewer than the server has slots.
    struct Shortage {
        rlimit before{};
        std::vector<int> taken;
        ~Shortage() {
            for (const int fd : taken)
                ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &before);
        }
    } shortage;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &shortage.before), 0);
    rlimit limit = shortage.before;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        shortage.taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    ASSERT_GE(shortage.taken.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        ::close(shortage.taken.back());
        shortage.taken.pop_back();
    }

    EXPECT_EQ(sender.answer(handoff::ackBytes, 20s), handoff::encodeAck(message.id));
    EXPECT_EQ(receivedTexts(), QStringList{u"https://clicked.example/"_s});
}

// With a real process of another user: only root can make one.
class OtherUserTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        // A folder anyone may use, unlike a runtime folder.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        ASSERT_TRUE(nobody.ready());
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(u"links"_s);
    NobodyChild nobody;
};

TEST_F(OtherUserTest, TheClientTellsAnotherUsersListenerNothing) {
    nobody.listenAt(path);
    ASSERT_EQ(nobody.report(), 'l');
    const auto result =
        handoff::handOff(path.toStdString(), {{"https://secret.example/?token=1"}, "", {}});
    EXPECT_EQ(result.outcome, HandoffOutcome::Failed);
    EXPECT_NE(result.error.find("another user"), std::string::npos) << result.error;
    EXPECT_EQ(nobody.report(), 'n');
}

TEST_F(OtherUserTest, TheServerTakesNothingFromAnotherUser) {
    LinkServer server(path, testLog());
    ASSERT_EQ(server.listen(), LinkServer::Listen::Listening);
    int received = 0;
    QObject::connect(&server, &LinkServer::linkReceived, [&] { ++received; });
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0); // let the other user in
    const std::string message = handoff::encodeMessage(aMessage());
    const sockaddr_un address = socketAddress(path);
    nobody.start([&](auto tell) {
        RawConnection connection(address);
        if (!connection.connected())
            return tell('e');
        (void)!::write(connection.fd(), message.data(), message.size());
        char byte;
        tell(::read(connection.fd(), &byte, 1) == 1 ? 'y' : 'n'); // acknowledged?
    });
    EXPECT_EQ(nobody.report(), 'n');
    EXPECT_EQ(received, 0);
}

TEST(LinkServerChain, WalksUpThroughParents) {
    const QList<qint64> chain = LinkServer::processChain(::getpid());
    ASSERT_GE(chain.size(), 2);
    EXPECT_EQ(chain[0], qint64(::getpid()));
    EXPECT_EQ(chain[1], qint64(::getppid()));
    EXPECT_EQ(LinkServer::launcherChain().value(0), qint64(::getppid()));
}
