#include "QtPrinters.h"
#include "TestLog.h"
#include "platform/linux/PlistFileStorage.h"
#include "formats/PlistFile.h"
#include "kit/PlistValue.h"
#include "kit/Store.h"
#include "kit/UtcDateTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

// googletest makes a new fixture for each test, so each starts without a settings file, and the
// folder goes with its contents at the end.
class PlistFileStorageTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // The corvane subfolder does not exist at first: a test that never calls writeFile relies on
    // the storage to create it.
    QString path() const { return dir.filePath(u"corvane/com.nerlo.corvane.plist"_s); }

    // Goes round the storage to put exact bytes in place, replacing what was there. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(dir.filePath(u"corvane"_s));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file reads as empty bytes, just like an empty one, so callers check the parsed
    // content as well.
    QByteArray readFile() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList asideFiles() const {
        return QDir(dir.filePath(u"corvane"_s)).entryList({u"*.corrupt-*"_s}, QDir::Files);
    }
};

// While it lives, writing a file beyond `bytes` fails (EFBIG) as a full disk fails a write,
// and no privileges are needed. The limit of the whole process: keep it short.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises SIGXFSZ, which by default ends the process; with the
        // signal ignored, write() returns EFBIG instead. This comes before the limit drops, so no
        // write can meet the limit while the default action is in place.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit drops. The hard one stays as it was, which lets a process without
        // privileges raise the soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit is lifted before the signal gets its old
    // handling back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler early, while the original still counts on
    // them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

QVariantMap everyType() {
    return QVariantMap{
        {u"text"_s, u"Café ‹Work› – “quoted” <&>"_s},
        {u"empty"_s, QString()},
        {u"integer"_s, qint64(2)},
        {u"negative"_s, qint64(-42)},
        {u"large"_s, qint64(1) << 40},
        {u"true"_s, true},
        {u"false"_s, false},
        {u"data"_s, QByteArray("\x00\x01{\"json\":1}", 12)},
        {u"array"_s, QVariantList{u"a"_s, qint64(1), false}},
        {u"dict"_s, QVariantMap{{u"nested"_s, QVariantMap{{u"k"_s, u"v"_s}}}}},
        {u"real"_s, 2.5},
        {u"date"_s, utcDateTime(QDate(2026, 12, 16), QTime(8, 30))},
    };
}

} // namespace

TEST_F(PlistFileStorageTest, EveryTypeSurvivesTheFileExactly) {
    const QVariantMap values = everyType();
    {
        PlistFileStorage storage(path(), testLog());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            storage.setValue(it.key(), it.value());
        ASSERT_TRUE(storage.flush());
    }
    PlistFileStorage reopened(path(), testLog());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant read = reopened.value(it.key());
        EXPECT_TRUE(plist::strictlyEqual(read, it.value())) << it.key().toStdString();
    }
    EXPECT_TRUE(plist::isBoolean(reopened.value(u"true"_s)));
    EXPECT_TRUE(plist::isInteger(reopened.value(u"integer"_s)));
    EXPECT_TRUE(plist::isData(reopened.value(u"data"_s)));
    EXPECT_TRUE(readFile().startsWith("<?xml"));
}

TEST_F(PlistFileStorageTest, UnknownKeysAreKept) {
    writeFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>SUSomethingElse</key><dict><key>n</key><integer>7</integer><key>on</key><true/></dict>
<key>NSWindow Frame</key><string>10 10 400 300</string>
</dict></plist>)");
    {
        PlistFileStorage storage(path(), testLog());
        storage.setValue(u"version"_s, qint64(2));
    }
    PlistFileStorage reopened(path(), testLog());
    EXPECT_EQ(reopened.value(u"NSWindow Frame"_s), QVariant(u"10 10 400 300"_s));
    const QVariantMap other = reopened.value(u"SUSomethingElse"_s).toMap();
    EXPECT_TRUE(plist::isInteger(other.value(u"n"_s)));
    EXPECT_TRUE(plist::isBoolean(other.value(u"on"_s)));
    EXPECT_EQ(plist::integer(reopened.value(u"version"_s)), 2);
}

TEST_F(PlistFileStorageTest, ACorruptFileIsMovedAsideNotOverwritten) {
    const QByteArray garbage = "<?xml version=\"1.0\"?><plist><dict><key>half";
    writeFile(garbage);
    testLog().clear();
    PlistFileStorage storage(path(), testLog());
    EXPECT_FALSE(storage.value(u"half"_s).isValid());
    // Told in the log, where the paths (they name the user) are private.
    EXPECT_EQ(testLog().lines(u"Settings"_s),
              QStringList{u"Settings file <private> is not a property list; moved it to <private> and started empty"_s});
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(u"corvane/"_s + aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);

    storage.setValue(u"k"_s, u"fresh"_s);
    ASSERT_TRUE(storage.flush());
    EXPECT_TRUE(plist::parseDictionary(readFile()));
}

TEST_F(PlistFileStorageTest, ARootThatIsNotADictionaryCountsAsCorrupt) {
    // Yields a well-formed property list whose root is an array, so parsing alone does not turn it
    // down. It depends on toXml writing an empty dictionary as <dict/>; otherwise nothing is
    // replaced and the test fails.
    writeFile(plist::toXml({}).replace("<dict/>", "<array/>"));
    // Constructing the storage is enough to move the file; no key has to be read first.
    PlistFileStorage storage(path(), testLog());
    EXPECT_EQ(asideFiles().size(), 1);
}

// A write that fails keeps the old file whole, however far it got (nothing at all, or a
// part), and leaves no temporary file behind. The failure is told once until a write works.
TEST_F(PlistFileStorageTest, AFailedWriteKeepsTheOldFileAndIsToldOnce) {
    for (const rlim_t room : {rlim_t(0), rlim_t(100)}) {
        SCOPED_TRACE(room);
        writeFile(plist::toXml({{u"pinned"_s, QVariantMap{{u"a.com"_s, u"Work"_s}}}}));
        const QByteArray before = readFile();
        PlistFileStorage storage(path(), testLog());
        QSignalSpy failures(&storage, &PlistFileStorage::writeFailed);
        {
            const FileSizeLimit diskFull(room);
            storage.setValue(u"k"_s, u"first"_s);
            EXPECT_FALSE(storage.flush());
            storage.setValue(u"k"_s, u"second"_s);
            EXPECT_FALSE(storage.flush());
        }
        EXPECT_EQ(readFile(), before);
        EXPECT_EQ(QDir(dir.filePath(u"corvane"_s)).entryList(QDir::Files | QDir::Hidden),
                  QStringList{u"com.nerlo.corvane.plist"_s});
        ASSERT_EQ(failures.count(), 1);
        EXPECT_FALSE(failures.first().first().toString().isEmpty());
        EXPECT_TRUE(storage.hasUnsavedChanges());

        // Room again: the next write saves all of it, and a new failure is told again.
        ASSERT_TRUE(storage.flush());
        const auto saved = plist::parseDictionary(readFile());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->value(u"k"_s), QVariant(u"second"_s));
        EXPECT_EQ(saved->value(u"pinned"_s).toMap().value(u"a.com"_s), QVariant(u"Work"_s));
        {
            const FileSizeLimit diskFull(room);
            storage.setValue(u"k"_s, u"third"_s);
            EXPECT_FALSE(storage.flush());
        }
        EXPECT_EQ(failures.count(), 2);
        storage.setValue(u"k"_s, QVariant()); // leaves nothing to write at the end
        ASSERT_TRUE(storage.flush());
    }
}

// Settings larger than a start reads back (where the file would be moved aside, every setting
// with it) are never written: the old file stays, and it is told as a failed write is.
TEST_F(PlistFileStorageTest, SettingsTooLargeToReadBackAreNotWritten) {
    writeFile(plist::toXml({{u"pinned"_s, QVariantMap{{u"a.com"_s, u"Work"_s}}}}));
    const QByteArray before = readFile();
    PlistFileStorage storage(path(), testLog());
    QSignalSpy failures(&storage, &PlistFileStorage::writeFailed);
    storage.setValue(u"huge"_s, QString(PlistFileStorage::maxFileSize, u'x'));
    EXPECT_FALSE(storage.flush());
    EXPECT_EQ(readFile(), before);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().first().toString(),
              u"The settings would take 17 MB, more than the 16 MB a settings file may hold."_s);
    EXPECT_TRUE(storage.hasUnsavedChanges());

    storage.setValue(u"huge"_s, QVariant());
    EXPECT_TRUE(storage.flush());
}

// A settings file swapped for a symbolic link while Corvane runs: the settings are never
// written into what it points to, and the refusal is told as a failed write, saying why.
TEST_F(PlistFileStorageTest, ASettingsFileSwappedForALinkIsNotWrittenThrough) {
    writeFile(plist::toXml({{u"pinned"_s, QVariantMap{{u"a.com"_s, u"Work"_s}}}}));
    PlistFileStorage storage(path(), testLog());
    QSignalSpy failures(&storage, &PlistFileStorage::writeFailed);
    const QString target = dir.filePath(u"notes.txt"_s);
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else’s file\n");
    }
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::link(target, path()));

    storage.setValue(u"k"_s, u"b"_s);
    EXPECT_FALSE(storage.flush());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "someone else’s file\n");
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_TRUE(failures.first().first().toString().contains(u"symbolic link"_s));
    EXPECT_TRUE(storage.hasUnsavedChanges());
}

TEST_F(PlistFileStorageTest, WritesOncePerEventLoopTurn) {
    PlistFileStorage storage(path(), testLog());
    storage.setValue(u"one"_s, u"a"_s);
    storage.setValue(u"two"_s, u"b"_s);
    EXPECT_FALSE(QFile::exists(path())); // nothing yet: the write waits for the turn to end
    QCoreApplication::processEvents();
    EXPECT_FALSE(storage.hasUnsavedChanges());
    const auto values = plist::parseDictionary(readFile());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->value(u"two"_s), QVariant(u"b"_s));

    // An equal value or removing an absent key is no change at all.
    storage.setValue(u"one"_s, u"a"_s);
    storage.setValue(u"missing"_s, QVariant());
    EXPECT_FALSE(storage.hasUnsavedChanges());
    storage.setValue(u"one"_s, QVariant());
    EXPECT_TRUE(storage.hasUnsavedChanges());
}

TEST_F(PlistFileStorageTest, AStoreRoundTripsThroughTheFile) {
    {
        PlistFileStorage storage(path(), testLog());
        // Declared after the storage it uses, so it is destroyed first and the storage can still
        // write what it set.
        Store store(storage);
        store.setEnabledBrowsers({BrowserProfile::safariBrowserID, u"com.google.Chrome"_s});
        store.setProfiles({{u"com.google.Chrome"_s, u"Profile 1"_s, u"Work"_s, u"me@x.com"_s}},
                          u"com.google.Chrome"_s);
        store.setAppPins({AppPin{u"com.example.mail"_s, u"com.google.Chrome:Profile 1"_s}});
        store.setDefaultNewWindow(true);
        store.setLastProfile(u"com.google.Chrome:Profile 1"_s);
    }
    PlistFileStorage storage(path(), testLog());
    Store store(storage);
    EXPECT_EQ(store.enabledBrowsers().size(), 2);
    EXPECT_EQ(store.browserProfiles().value(u"com.google.Chrome"_s).value(0).detail, u"me@x.com"_s);
    EXPECT_EQ(store.appPins().size(), 1);
    EXPECT_TRUE(store.defaultNewWindow());
    EXPECT_EQ(store.lastProfile(), u"com.google.Chrome:Profile 1"_s);
}

// A long history of choices is held once: the map read from the file is the Store's, and the
// map the Store writes is the storage's, shared, however the choices change.
TEST_F(PlistFileStorageTest, TheChoicesAreHeldOnceBetweenTheFileAndTheStore) {
    const Store::TextMap choices{{u"a.example"_s, u"com.google.Chrome:Default"_s},
                                 {u"b.example"_s, u"com.google.Chrome:Profile 1"_s}};
    {
        PlistFileStorage storage(path(), testLog());
        Store store(storage);
        store.setSiteChoices(choices);
        store.setDomainChoices(choices);
    }
    const auto stored = [](const KeyValueStorage& storage, const QString& key) {
        return storage.value(key).value<plist::TextDictionary>();
    };
    // Decoded ahead, as a start does, and the plain way.
    PlistFileStorage ahead(path(), testLog());
    Store decodedAhead(ahead, {}, Store::decode(ahead));
    EXPECT_EQ(decodedAhead.siteChoices(), choices);
    EXPECT_TRUE(decodedAhead.siteChoices().isSharedWith(stored(ahead, u"siteChoices"_s)));
    PlistFileStorage storage(path(), testLog());
    Store store(storage);
    EXPECT_TRUE(store.domainChoices().isSharedWith(stored(storage, u"domainChoices"_s)));

    Store::TextMap more = store.siteChoices();
    more.insert(u"c.example"_s, u"com.google.Chrome:Default"_s);
    store.setSiteChoices(more);
    EXPECT_TRUE(store.siteChoices().isSharedWith(stored(storage, u"siteChoices"_s)));
    ASSERT_TRUE(storage.flush());
    PlistFileStorage reread(path(), testLog());
    EXPECT_EQ(plist::textDictionary(reread.value(u"siteChoices"_s)), more);
}

TEST_F(PlistFileStorageTest, AProcessKilledWhileWritingLeavesAReadableFile) {
    // The file stays from one round to the next, so each child after the first starts on what a
    // killed one left.
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        child.start(QStringLiteral(STORAGE_CHILD), {u"write-loop"_s, path()});
        // The delay is counted from the child's first output, not from its start, which can take a
        // varying time.
        ASSERT_TRUE(child.waitForReadyRead(10000));
        // A spread of moments into the loop of writes: nothing marks a point inside a write.
        QThread::msleep(3 + round * 7);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // Once this returns the child is gone and can no longer change the file being read.
        child.waitForFinished();

        const auto values = plist::parseDictionary(readFile());
        ASSERT_TRUE(values) << "round " << round;
        EXPECT_TRUE(plist::isInteger(values->value(u"counter"_s)));
        // 256 KiB makes a write long enough to be hit by the kill, and the exact size would show
        // up a shortened payload.
        EXPECT_EQ(values->value(u"payload"_s).toByteArray().size(), 256 * 1024);
    }
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(PlistFileStorageTest, SigtermQuitsCleanlyAndFlushes) {
    QProcess child;
    child.start(QStringLiteral(STORAGE_CHILD), {u"until-term"_s, path()});
    ASSERT_TRUE(child.waitForReadyRead(10000));
    child.readLine();
    // Changing and writing by now: a counter past zero is on disk.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto values = plist::parseDictionary(readFile());
            return values && plist::integer(values->value(u"counter"_s)) > 0;
        },
        10000));
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const qint64 last = child.readAll().trimmed().toLongLong();
    EXPECT_GT(last, 0);
    const auto values = plist::parseDictionary(readFile());
    ASSERT_TRUE(values);
    EXPECT_EQ(plist::integer(values->value(u"counter"_s)), last);
}

// Another process (an import from the command line) writes the file while Corvane runs: the
// running one takes it in as it lands, and its own later writes don't count as another's.
TEST_F(PlistFileStorageTest, AnotherProcessesWriteIsTakenInAsItLands) {
    PlistFileStorage running(path(), testLog());
    running.setValue(u"a"_s, u"mine"_s);
    ASSERT_TRUE(running.flush());
    running.watchForChangesOnDisk();
    QSignalSpy changed(&running, &PlistFileStorage::changedOnDisk);

    {
        PlistFileStorage other(path(), testLog());
        other.setValue(u"b"_s, u"theirs"_s);
        ASSERT_TRUE(other.flush());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, 5000));
    EXPECT_EQ(running.value(u"b"_s).toString(), u"theirs"_s);
    EXPECT_EQ(running.value(u"a"_s).toString(), u"mine"_s);

    running.setValue(u"a"_s, u"mine again"_s);
    ASSERT_TRUE(running.flush());
    // The folder's next event comes after the write above: the storage looks at the file on it.
    auto* watcher = running.findChild<QFileSystemWatcher*>();
    ASSERT_TRUE(watcher);
    QSignalSpy folderChanged(watcher, &QFileSystemWatcher::directoryChanged);
    ASSERT_TRUE(folderChanged.wait(5000));
    EXPECT_EQ(changed.size(), 1) << "its own write is no change by another";
}

// Both wrote since they read the file: the later write keeps the earlier one's values, and in
// a dictionary both sides' new entries (a choice remembered here, those an import brought).
TEST_F(PlistFileStorageTest, UnsavedChangesAreLaidOverAnotherProcessesWrite) {
    PlistFileStorage seed(path(), testLog());
    seed.setValue(u"choices"_s, QVariantMap{{u"one.example"_s, u"p1"_s}, {u"gone.example"_s, u"p1"_s}});
    ASSERT_TRUE(seed.flush());

    PlistFileStorage running(path(), testLog());
    PlistFileStorage other(path(), testLog());
    other.setValue(u"choices"_s, QVariantMap{{u"one.example"_s, u"p2"_s}, {u"gone.example"_s, u"p1"_s},
                                      {u"imported.example"_s, u"p2"_s}});
    other.setValue(u"rule"_s, u"github.com"_s);
    ASSERT_TRUE(other.flush());

    QSignalSpy changed(&running, &PlistFileStorage::changedOnDisk);
    running.setValue(u"choices"_s, QVariantMap{{u"one.example"_s, u"p1"_s}, {u"chosen.example"_s, u"p3"_s}});
    ASSERT_TRUE(running.flush());
    EXPECT_EQ(changed.size(), 1);

    const auto values = plist::parseDictionary(readFile());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->value(u"rule"_s).toString(), u"github.com"_s);
    EXPECT_EQ(values->value(u"choices"_s).toMap(),
              (QVariantMap{{u"one.example"_s, u"p2"_s},
                           {u"imported.example"_s, u"p2"_s},
                           {u"chosen.example"_s, u"p3"_s}}))
        << "an entry only this process removed goes; one it left as it was takes the other's value";
    EXPECT_TRUE(plist::strictlyEqual(running.value(u"choices"_s), values->value(u"choices"_s)));
}

// The lock is the folder's, so any process sees it: `flock` from util-linux here.
TEST_F(PlistFileStorageTest, AWriterHoldsTheFolderLockedAgainstOthers) {
    PlistFileStorage storage(path(), testLog());
    storage.setValue(u"x"_s, true);
    ASSERT_TRUE(storage.flush());
    const auto othersMayWrite = [&] {
        return QProcess::execute(u"flock"_s, {u"-n"_s, dir.filePath(u"corvane"_s), u"true"_s}) == 0;
    };
    {
        const PlistFileStorage::FolderLock lock(storage);
        const PlistFileStorage::FolderLock nested(storage);
        EXPECT_FALSE(othersMayWrite());
        storage.setValue(u"x"_s, false);
        EXPECT_TRUE(storage.flush()) << "the holder itself still writes";
    }
    EXPECT_TRUE(othersMayWrite());
}
