// Reads that could block (a FIFO) or never end (/dev/zero). These run with a ctest timeout, so a
// read that hangs fails the test instead of stalling the run.
#include "QtPrinters.h"
#include "kit/PlistFileStorage.h"
#include "kit/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

using Reason = RegularFile::Error::Reason;

class RegularFileTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    QString fifo(const QString& name) const {
        const QString at = path(name);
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
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString locked = regular(u"locked"_s, "x");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const auto bytes = RegularFile::read(locked, 10);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().reason, Reason::noPermission);
}

// A FIFO in place of the settings file: Corvane starts at once with defaults, leaves the FIFO
// alone and says that it cannot save.
TEST_F(RegularFileTest, ASettingsFileThatIsAFifoNeitherBlocksNorIsReplaced) {
    const QString settings = fifo(u"com.nerlo.corvane.plist"_s);
    PlistFileStorage storage(settings);
    QSignalSpy failures(&storage, &PlistFileStorage::writeFailed);
    EXPECT_FALSE(storage.objectForKey(u"pinned"_s).isValid());
    storage.setObjectForKey(u"x"_s, u"k"_s);
    EXPECT_FALSE(storage.flush());
    EXPECT_EQ(failures.count(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A settings file far larger than settings grow is damaged: it goes aside unread.
TEST_F(RegularFileTest, AnOversizedSettingsFileIsMovedAsideUnread) {
    const QString settings = sparse(u"com.nerlo.corvane.plist"_s, qint64(8) << 30);
    PlistFileStorage storage(settings);
    EXPECT_FALSE(QFile::exists(settings));
    const QStringList aside = QDir(dir.path()).entryList({u"*.corrupt-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside.first())).size(), qint64(8) << 30);
    storage.setObjectForKey(u"fresh"_s, u"k"_s);
    EXPECT_TRUE(storage.flush());
    EXPECT_LT(QFileInfo(settings).size(), 1000);
}
