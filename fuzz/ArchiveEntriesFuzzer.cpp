// An update archive's entries, as a release built wrongly (or signed with a key gone astray)
// could hold them. Each field of the input (cut at NUL, which no tar name holds) is one entry:
// its first byte picks the kind, its second the size of its data, the rest is its name, and
// for a link what follows the first line break is where it leads. The entries are written as a
// tar and unpacked as an update is, into a folder within a folder of its own: whatever the
// check lets through, nothing appears beside the target, nothing in it is a device, a FIFO or
// a socket, and every link in it that leads to something leads inside it.
#include "FuzzSupport.h"

#include "app/updates/ArchiveUnpacker.h"

#include <QDirIterator>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using corvane::ArchiveUnpacker;
using corvane::fuzz::check;

namespace {

struct Entry {
    QByteArray path;
    mode_t type = AE_IFREG;
    qsizetype size = 0;
    QByteArray link;
    bool hardlink = false;
};

Entry entryOf(QByteArrayView field) {
    static constexpr mode_t kinds[] = {AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFREG, AE_IFCHR,
                                       AE_IFIFO, AE_IFSOCK, AE_IFBLK};
    Entry entry;
    const auto kind = std::uint8_t(field.size() > 0 ? field[0] : 0);
    entry.type = kinds[kind % 8];
    entry.hardlink = kind % 8 == 3;
    entry.size = entry.type == AE_IFREG && !entry.hardlink ? qsizetype(std::uint8_t(field.size() > 1 ? field[1] : 0)) * 8 : 0;
    const QByteArrayView rest = field.size() > 2 ? field.sliced(2) : QByteArrayView();
    const qsizetype lineBreak = rest.indexOf('\n');
    entry.path = (lineBreak < 0 ? rest : rest.first(lineBreak)).toByteArray();
    if (lineBreak >= 0)
        entry.link = rest.sliced(lineBreak + 1).toByteArray();
    return entry;
}

bool writeTar(const QString& path, const QList<Entry>& entries) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    const QByteArray data(255 * 8, 'x');
    for (const Entry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.path.constData());
        archive_entry_set_filetype(entry.get(), e.type);
        archive_entry_set_perm(entry.get(), e.type == AE_IFDIR ? 0755 : 0644);
        archive_entry_set_size(entry.get(), e.size);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry.get(), e.link.constData());
        if (e.hardlink)
            archive_entry_set_hardlink(entry.get(), e.link.constData());
        // An entry libarchive won't write (no name) just isn't in the archive.
        if (archive_write_header(writer.get(), entry.get()) == ARCHIVE_OK)
            archive_write_data(writer.get(), data.constData(), size_t(e.size));
    }
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString scratch = corvane::fuzz::scratchPath(u"unpack"_s);
    const QString outer = scratch + u"/outer"_s;
    const QString target = outer + u"/target"_s;
    const QString archivePath = scratch + u"/update.tar"_s;
    QDir(scratch).removeRecursively();
    check(QDir().mkpath(target));

    QList<Entry> entries;
    for (const QByteArrayView field : corvane::fuzz::fields(corvane::fuzz::bytesOf(data, size)))
        entries.append(entryOf(field));
    if (!writeTar(archivePath, entries)) {
        QDir(scratch).removeRecursively();
        return 0;
    }
    // Small limits, so that the fuzzer reaches them.
    const ArchiveUnpacker unpacker(ArchiveUnpacker::Limits{.unpackedBytes = 4096, .entries = 48});
    const auto unpacked = unpacker.unpack(archivePath, target);
    check(unpacked || !unpacked.error().isEmpty());

    check(listing(outer) == QStringList{u"target"_s});
    check(listing(scratch) == QStringList({u"outer"_s, u"update.tar"_s}));
    const QString inside = QFileInfo(target).canonicalFilePath() + u'/';
    QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        struct stat st {};
        check(::lstat(QFile::encodeName(info.filePath()).constData(), &st) == 0);
        check(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode));
        if (S_ISLNK(st.st_mode)) {
            const QString resolved = info.canonicalFilePath();
            check(resolved.isEmpty() || (resolved + u'/').startsWith(inside));
        }
    }
    QDir(scratch).removeRecursively();
    return 0;
}
