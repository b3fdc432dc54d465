// Reads that could block (a FIFO) or never end (/dev/zero). These run with a ctest timeout, so a
// read that hangs fails the test instead of stalling the run.
#include "QtPrinters.h"
#include "TestLog.h"
#include "platform/linux/PlistFileStorage.h"
#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

using Reason = RegularFile::Error::Reason;

// The helpers each create one kind of file and return its full path, so a table of cases can make
// its files while it is being filled.
class RegularFileTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    QString fifo(const QString& name) const {
        const QString at = path(name);
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here. EXPECT
        // is used because ASSERT cannot return from a function that returns a value.
        EXPECT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        return at;
    }
    // A file of `size` bytes that takes no room on the disk (nothing but a hole).
    QString sparse(const QString& name, qint64 size) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    }
    QString regular(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

} // namespace

TEST_F(RegularFileTest, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse) {
    constexpr qint64 limit = 1000;
    const QByteArray text = "{\"profile\": {}}";
    const QByteArray full(limit, 'x');
    struct Case {
        const char* name;
        QString path;
        std::expected<QByteArray, Reason> result;
    };
    // The entries are evaluated in order, so the file "small" exists by the time "small/x" is
    // looked up below it. That path fails because its parent is no folder, yet it has to count as
    // notFound. The limit is inclusive: 1000 bytes are read, 1001 are refused. The hole claims 8
    // << 30 = 8589934592 bytes.
    const Case cases[] = {
        {"small file", regular(u"small"_s, text), text},
        {"empty file", regular(u"empty"_s, {}), QByteArray()},
        {"exactly the limit", regular(u"limit"_s, full), full},
        {"one byte over", regular(u"over"_s, full + 'x'), std::unexpected(Reason::tooLarge)},
        {"8 GB hole", sparse(u"sparse"_s, qint64(8) << 30), std::unexpected(Reason::tooLarge)},
        {"FIFO without a writer", fifo(u"fifo"_s), std::unexpected(Reason::notRegularFile)},
        {"/dev/zero", u"/dev/zero"_s, std::unexpected(Reason::notRegularFile)},
        {"folder", dir.path(), std::unexpected(Reason::notRegularFile)},
        {"missing", path(u"missing"_s), std::unexpected(Reason::notFound)},
        {"below a file", path(u"small/x"_s), std::unexpected(Reason::notFound)},
    };
    for (const Case& c : cases) {
        const auto bytes = RegularFile::read(c.path, limit);
        // An expected value means that the read must succeed with the same bytes; otherwise only
        // the reason is compared, and the description just has to say something.
        if (c.result) {
            ASSERT_TRUE(bytes) << c.name << ": " << bytes.error().description.toStdString();
            EXPECT_EQ(*bytes, *c.result) << c.name;
            continue;
        }
        ASSERT_FALSE(bytes) << c.name;
        EXPECT_EQ(bytes.error().reason, c.result.error()) << c.name;
        EXPECT_FALSE(bytes.error().description.isEmpty()) << c.name;
    }
}

TEST_F(RegularFileTest, AFileWithoutReadPermissionIsToldApart) {
    // Permission bits do not stop root from reading, so the refusal could not be seen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString locked = regular(u"locked"_s, "x");
    // Leaves the owner only the right to write, so the file exists and is a regular one but cannot
    // be opened for reading.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // The file's single byte is well within 10, so its size cannot be the reason for the failure.
    const auto bytes = RegularFile::read(locked, 10);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().reason, Reason::noPermission);
}

// A FIFO, a device or a folder in place of the settings file (or a link to one): Corvane starts
// at once with defaults, leaves the thing alone and says once that it cannot save.
TEST_F(RegularFileTest, ASettingsFileThatIsNoRegularFileNeitherBlocksNorIsReplaced) {
    const QString settings = path(u"com.nerlo.corvane.plist"_s);
    const QByteArray name = QFile::encodeName(settings);
    const auto link = [&](const char* target) {
        ASSERT_EQ(::symlink(target, name.constData()), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> place;
        mode_t type; // what stands at the settings file's place afterwards, links followed
    };
    const Case cases[] = {
        {"FIFO", [&] { fifo(u"com.nerlo.corvane.plist"_s); }, S_IFIFO},
        {"link to /dev/zero", [&] { link("/dev/zero"); }, S_IFCHR},
        {"link to a FIFO", [&] { link(QFile::encodeName(fifo(u"elsewhere"_s)).constData()); },
         S_IFIFO},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(settings)); }, S_IFDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(settings).removeRecursively();
        QFile::remove(settings);
        QFile::remove(path(u"elsewhere"_s));
        c.place();
        {
            PlistFileStorage storage(settings, testLog());
            QSignalSpy failures(&storage, &PlistFileStorage::writeFailed);
            EXPECT_FALSE(storage.value(u"pinned"_s).isValid());
            storage.setValue(u"k"_s, u"x"_s);
            EXPECT_FALSE(storage.flush());
            storage.setValue(u"k"_s, u"y"_s);
            EXPECT_FALSE(storage.flush());
            EXPECT_EQ(failures.count(), 1);
            EXPECT_FALSE(failures.value(0).value(0).toString().isEmpty());
        }
        struct stat info {};
        ASSERT_EQ(::stat(name.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        EXPECT_TRUE(QDir(dir.path()).entryList({u"*.corrupt-*"_s}, QDir::Files).isEmpty());
    }
}

// A settings file far larger than settings grow is damaged: it goes aside unread.
TEST_F(RegularFileTest, AnOversizedSettingsFileIsMovedAsideUnread) {
    const QString settings = sparse(u"com.nerlo.corvane.plist"_s, qint64(8) << 30);
    PlistFileStorage storage(settings, testLog());
    EXPECT_FALSE(QFile::exists(settings));
    const QStringList aside = QDir(dir.path()).entryList({u"*.corrupt-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside.first())).size(), qint64(8) << 30);
    storage.setValue(u"k"_s, u"fresh"_s);
    EXPECT_TRUE(storage.flush());
    EXPECT_LT(QFileInfo(settings).size(), 1000);
}
