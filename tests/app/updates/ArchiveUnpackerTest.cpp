#include "app/updates/ArchiveUnpacker.h"

#include "QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvane {
namespace {

// One entry of an archive written here, spelled out as a tar header would have it.
struct Entry {
    QByteArray path;
    mode_t type = AE_IFREG;
    mode_t perm = 0644;
    QByteArray data = {};     // a file's bytes
    QByteArray link = {};     // a symbolic link's target
    QByteArray hardlink = {}; // set: a hard link to this entry
};

Entry file(QByteArray path, QByteArray data = "data", mode_t perm = 0644) {
    return {.path = std::move(path), .perm = perm, .data = std::move(data)};
}

Entry folder(QByteArray path) {
    return {.path = std::move(path), .type = AE_IFDIR, .perm = 0755};
}

Entry symlink(QByteArray path, QByteArray target) {
    return {.path = std::move(path), .type = AE_IFLNK, .perm = 0777, .link = std::move(target)};
}

Entry hardlink(QByteArray path, QByteArray target) {
    return {.path = std::move(path), .hardlink = std::move(target)};
}

bool writeTar(const QString& path, const std::vector<Entry>& entries, bool gzip) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                   &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (gzip)
        archive_write_add_filter_gzip(writer.get());
    if (archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()) !=
        ARCHIVE_OK)
        return false;
    for (const Entry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.path.constData());
        archive_entry_set_filetype(entry.get(), e.type);
        archive_entry_set_perm(entry.get(), e.perm);
        archive_entry_set_size(entry.get(), e.data.size());
        if (!e.link.isEmpty())
            archive_entry_set_symlink(entry.get(), e.link.constData());
        if (!e.hardlink.isEmpty())
            archive_entry_set_hardlink(entry.get(), e.hardlink.constData());
        if (e.type == AE_IFCHR)
            archive_entry_set_rdev(entry.get(), makedev(1, 3));
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(writer.get(), e.data.constData(), size_t(e.data.size())) !=
                e.data.size())
            return false;
    }
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

// Bytes that don't compress, so a cut compressed archive is cut inside an entry.
QByteArray noise(qsizetype size) {
    QRandomGenerator random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Every path under `root`, with what it is: "folder", "file 755 <bytes>" or "link -> target".
QMap<QString, QString> tree(const QString& root) {
    QMap<QString, QString> found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString path = QDir(root).relativeFilePath(info.filePath());
        struct stat st {};
        ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
        if (S_ISLNK(st.st_mode)) {
            found[path] = u"link -> "_s + QString::fromStdString(std::filesystem::read_symlink(
                                              info.filePath().toStdString()));
        } else if (S_ISDIR(st.st_mode)) {
            found[path] = u"folder"_s;
        } else if (S_ISREG(st.st_mode)) {
            QFile content(info.filePath());
            content.open(QIODevice::ReadOnly);
            found[path] = u"file %1 %2"_s.arg(st.st_mode & 07777, 0, 8)
                              .arg(QString::fromUtf8(content.readAll()));
        } else {
            found[path] = u"other"_s;
        }
    }
    return found;
}

class ArchiveUnpackerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        emptyWork();
    }

    // Nothing in the work folder but an empty staging folder.
    void emptyWork() {
        QDir dir(work.path());
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (!QFile::remove(dir.filePath(name)))
                QDir(dir.filePath(name)).removeRecursively();
        }
        ASSERT_TRUE(dir.mkdir(u"staging"_s));
    }

    QString staging() const { return work.filePath(u"staging"_s); }
    QString archivePath() const { return work.filePath(u"update.tar"_s); }

    QTemporaryDir work;
};

TEST_F(ArchiveUnpackerTest, UnpacksATreeExactlyPlainOrCompressed) {
    const std::vector<Entry> entries{
        folder("./"),
        folder("./bin/"),
        file("./bin/corvane", "#!/bin/sh\n", 0755),
        // Never setuid, whatever the archive says.
        file("bin/corvane-helper", "helper", 04755),
        file("share/corvane/deep/notes.txt", "notes"),
        symlink("share/corvane/current", "../../bin/corvane"),
        symlink("share/corvane/here", "deep/notes.txt"),
        hardlink("bin/corvane-again", "bin/corvane"),
    };
    const QMap<QString, QString> expected{
        {u"bin"_s, u"folder"_s},
        {u"bin/corvane"_s, u"file 755 #!/bin/sh\n"_s},
        {u"bin/corvane-again"_s, u"file 755 #!/bin/sh\n"_s},
        {u"bin/corvane-helper"_s, u"file 755 helper"_s},
        {u"share"_s, u"folder"_s},
        {u"share/corvane"_s, u"folder"_s},
        {u"share/corvane/current"_s, u"link -> ../../bin/corvane"_s},
        {u"share/corvane/deep"_s, u"folder"_s},
        {u"share/corvane/deep/notes.txt"_s, u"file 644 notes"_s},
        {u"share/corvane/here"_s, u"link -> deep/notes.txt"_s},
    };
    const QString workingFolder = QDir::currentPath();
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        emptyWork();
        ASSERT_TRUE(writeTar(archivePath(), entries, gzip));

        const auto unpacked = ArchiveUnpacker().unpack(archivePath(), staging());
        ASSERT_TRUE(unpacked) << unpacked.error().toStdString();
        EXPECT_EQ(tree(staging()), expected);
        struct stat linked {};
        struct stat original {};
        ASSERT_EQ(
            ::stat(QFile::encodeName(staging() + u"/bin/corvane-again"_s).constData(), &linked), 0);
        ASSERT_EQ(::stat(QFile::encodeName(staging() + u"/bin/corvane"_s).constData(), &original),
                  0);
        EXPECT_EQ(linked.st_ino, original.st_ino);
        EXPECT_EQ(QDir::currentPath(), workingFolder);
    }
}

// Each archive is refused as a whole: nothing is written, in the staging folder or beside it.
TEST_F(ArchiveUnpackerTest, RefusesAHostileArchiveBeforeWritingAnything) {
    const QByteArray outside = QFile::encodeName(work.filePath(u"escaped"_s));
    const QByteArray big(600, 'x');
    const struct {
        const char* name;
        std::vector<Entry> entries;
        QString refusal;
        ArchiveUnpacker::Limits limits = {};
        bool gzip = false;
        qsizetype keepBytes = -1; // where the archive is cut
    } cases[] = {
        {"an absolute path", {file("bin/corvane"), file(outside)}, u"absolute path"_s},
        {"a parent folder", {file("bin/corvane"), file("../escaped")}, u"\"..\""_s},
        {"a parent folder midway", {file("bin/corvane"), file("bin/../../escaped")}, u"\"..\""_s},
        {"a link to an absolute path",
         {file("bin/corvane"), symlink("etc", "/etc")},
         u"link leading out"_s},
        {"a link up and out",
         {file("bin/corvane"), symlink("share/out", "../../outside")},
         u"link leading out"_s},
        // Lexically inside, but "a/x" is the top folder, so "a/x/.." is its parent.
        {"a link out through a link",
         {symlink("a/x", ".."), symlink("a/up", "x/..")},
         u"link leading out"_s},
        {"a path through a link",
         {folder("bin"), symlink("l", "bin"), file("l/corvane")},
         u"through a link"_s},
        {"a hard link out", {file("bin/corvane"), hardlink("h", "../escaped")}, u"hard link"_s},
        {"a hard link to an absolute path",
         {file("bin/corvane"), hardlink("h", "/etc/passwd")},
         u"hard link"_s},
        // The link's target is read from the hard link's folder, where it leads elsewhere.
        {"a hard link to a link",
         {file("bin/corvane"), symlink("a/b/l", "../../bin/corvane"), hardlink("h", "a/b/l")},
         u"hard link"_s},
        {"a FIFO", {file("bin/corvane"), {.path = "run/fifo", .type = AE_IFIFO}}, u"FIFO"_s},
        {"a character device",
         {file("bin/corvane"), {.path = "dev/null", .type = AE_IFCHR}},
         u"device"_s},
        {"more bytes than allowed",
         {file("a", big), file("b", big)},
         u"more than 1000 bytes"_s,
         {.unpackedBytes = 1000}},
        {"more entries than allowed",
         {folder("bin"), file("a"), file("b"), file("c")},
         u"more than 3 entries"_s,
         {.entries = 3}},
        {"a cut archive",
         {file("bin/corvane"), file("big", noise(8000))},
         u"cannot read"_s,
         {},
         false,
         4096},
        {"a cut compressed archive",
         {file("bin/corvane"), file("big", noise(8000))},
         u"cannot read"_s,
         {},
         true,
         4096},
    };
    const QString workingFolder = QDir::currentPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyWork();
        ASSERT_TRUE(writeTar(archivePath(), c.entries, c.gzip));
        if (c.keepBytes >= 0) {
            ASSERT_TRUE(QFile::resize(archivePath(), c.keepBytes));
        }

        const auto unpacked = ArchiveUnpacker(c.limits).unpack(archivePath(), staging());
        EXPECT_FALSE(unpacked);
        if (!unpacked) {
            EXPECT_TRUE(unpacked.error().contains(c.refusal)) << unpacked.error().toStdString();
        }
        EXPECT_EQ(tree(work.path()).keys(), (QStringList{u"staging"_s, u"update.tar"_s}));
        EXPECT_EQ(QDir::currentPath(), workingFolder);
    }
}

TEST_F(ArchiveUnpackerTest, RefusesWhatIsNoTarArchive) {
    QFile garbage(archivePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(2048, 'x'));
    garbage.close();
    EXPECT_FALSE(ArchiveUnpacker().unpack(archivePath(), staging()));
    EXPECT_FALSE(ArchiveUnpacker().unpack(work.filePath(u"missing.tar"_s), staging()));
    EXPECT_TRUE(QDir(staging()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot));
}

} // namespace
} // namespace corvane
