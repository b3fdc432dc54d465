// A Corvane killed at any moment while it records the prompt's choices: the settings file it
// leaves always loads and holds every choice it had written.
#include "ChoiceTurns.h"
#include "TestLog.h"
#include "QtPrinters.h"
#include "kit/InMemoryStorage.h"
#include "formats/PlistFile.h"
#include "platform/linux/PlistFileStorage.h"
#include "kit/PlistValue.h"
#include "kit/Store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

// Random, but repeatable: CORVANE_FAULT_SEED replays a failed run.
std::uint32_t faultSeed() {
    bool ok = false;
    const auto fixed = qEnvironmentVariable("CORVANE_FAULT_SEED").toUInt(&ok);
    return ok ? fixed : std::random_device()();
}

// The values a Store over `start` holds after recording turns `first` to `last`.
QVariantMap replayed(const QVariantMap& start, qint64 first, qint64 last) {
    InMemoryStorage storage(start);
    Store store(storage);
    for (qint64 turn = first; turn <= last; ++turn)
        choiceturns::record(store, turn);
    return storage.values();
}

// The keys whose values differ, for a failure message.
QStringList differences(const QVariantMap& actual, const QVariantMap& expected) {
    QStringList keys;
    for (const QString& key : QSet<QString>(actual.keyBegin(), actual.keyEnd()) +
                                  QSet<QString>(expected.keyBegin(), expected.keyEnd()))
        if (!plist::strictlyEqual(actual.value(key), expected.value(key)))
            keys.append(key);
    keys.sort();
    return keys;
}

} // namespace

TEST(StorageKill, AChildKilledWhileRecordingChoicesLosesAtMostItsLastTurn) {
    const std::uint32_t seed = faultSeed();
    SCOPED_TRACE(testing::Message() << "CORVANE_FAULT_SEED=" << seed);
    std::mt19937 random(seed);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"corvane/com.nerlo.corvane.plist"_s);
    {
        PlistFileStorage storage(path, testLog());
        Store store(storage);
        choiceturns::prepare(store, 3000);
        ASSERT_TRUE(storage.flush());
    }
    const auto readSettings = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? plist::parseDictionary(file.readAll())
                                              : std::nullopt;
    };

    // Kills land inside writes and between turns, and in one round of four while the child starts
    // and loads the file.
    std::uniform_int_distribution<int> killAfterMs(0, 60);
    qint64 nextTurn = 0;
    int roundsWithTurns = 0;
    constexpr int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto before = readSettings();
        ASSERT_TRUE(before);

        QProcess child;
        child.start(QStringLiteral(STORAGE_CHILD),
                    {u"record-choices"_s, path, QString::number(nextTurn)});
        ASSERT_TRUE(child.waitForStarted(10000));
        if (round % 4 != 0) {
            ASSERT_TRUE(child.waitForReadyRead(10000))
                << child.readAllStandardError().toStdString();
        }
        QThread::msleep(unsigned(killAfterMs(random)));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));

        // The last turn the child reported as written; a line is only counted whole.
        qint64 reported = nextTurn - 1;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            bool ok = false;
            const qint64 turn = line.toLongLong(&ok);
            if (ok && !line.isEmpty())
                reported = turn;
        }
        if (reported >= nextTurn)
            ++roundsWithTurns;

        // Loaded as Corvane loads it: nothing moved aside, and everything up to the reported turn,
        // with at most the turn after it on top.
        {
            PlistFileStorage reopened(path, testLog());
        }
        ASSERT_TRUE(
            QDir(dir.filePath(u"corvane"_s)).entryList({u"*.corrupt-*"_s}, QDir::Files).isEmpty());
        const auto saved = readSettings();
        ASSERT_TRUE(saved);
        const QVariantMap upToReported = replayed(*before, nextTurn, reported);
        const QVariantMap oneMore = replayed(*before, nextTurn, reported + 1);
        const bool holdsReported = plist::strictlyEqual(*saved, upToReported);
        const bool holdsOneMore = plist::strictlyEqual(*saved, oneMore);
        ASSERT_TRUE(holdsReported || holdsOneMore)
            << "reported turn " << reported << "; keys that differ: "
            << differences(*saved, upToReported).join(u", "_s).toStdString();
        nextTurn = reported + (holdsOneMore && !holdsReported ? 2 : 1);
    }
    // The rounds recorded choices at all, so the check above had something to lose.
    EXPECT_GE(roundsWithTurns, rounds * 3 / 4);
    const auto last = readSettings();
    ASSERT_TRUE(last);
    InMemoryStorage lastValues(*last);
    Store store(lastValues);
    EXPECT_FALSE(store.pinned().isEmpty());
    EXPECT_FALSE(store.appPins().isEmpty());
    EXPECT_TRUE(store.lastProfile());
}
