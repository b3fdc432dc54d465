// Corvane's own files written whole, in place of what their path held: never through a link put
// there, with the mode asked for whatever the old file had, and nothing left beside on failure.
#include "QtPrinters.h"
#include "platform/linux/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void put(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QStringList folderEntries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

} // namespace

TEST(OwnFile, AFileThereIsReplacedWithTheModeAskedFor) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"export.json"_s);
    const mode_t umaskBefore = ::umask(0);
    ASSERT_NO_FATAL_FAILURE(put(path, "old", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Another program holding the old file open keeps reading the old bytes: it is replaced.
    QFile held(path);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));

    ASSERT_TRUE(OwnFile::replace(path, "new", 0600));
    ::umask(umaskBefore);
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(held.readAll(), "old");
    EXPECT_EQ(folderEntries(dir), QStringList{u"export.json"_s});

    // A new file gets the mode too, whatever the umask.
    ASSERT_TRUE(OwnFile::replace(dir.filePath(u"entry.desktop"_s), "[Desktop Entry]\n", 0644, OwnFile::Sync::no));
    EXPECT_EQ(modeOf(dir.filePath(u"entry.desktop"_s)), mode_t(0644));
}

TEST(OwnFile, APathThatIsALinkOrNoFileIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"target"_s);
    ASSERT_NO_FATAL_FAILURE(put(target, "theirs", QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(target, dir.filePath(u"link"_s)));
    ASSERT_TRUE(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"dangling"_s)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"fifo"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    const QStringList before = folderEntries(dir);

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"link", "symbolic link"},
        {"dangling", "symbolic link"},
        {"fifo", "not a regular file"},
        {"folder", "not a regular file"},
        {"missing-folder/file", "No such file"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        const auto written = OwnFile::replace(dir.filePath(QString::fromUtf8(refused.name)), "ours", 0600);
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().contains(QString::fromUtf8(refused.reason))) << written.error().toStdString();
    }
    EXPECT_EQ(contents(target), "theirs");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"nowhere"_s)));
    EXPECT_TRUE(QFileInfo(dir.filePath(u"link"_s)).isSymLink());
    EXPECT_EQ(folderEntries(dir), before);
}
