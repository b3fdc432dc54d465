#include "app/updates/ArchiveUnpacker.h"

#include "app/updates/ArchiveEntryCheck.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// Entry paths are written relative to the target folder (below), so absolute ones are refused
// too; libarchive's own checks back up the ones made here.
constexpr int writeOptions = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                             ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                             ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// libarchive writes every path against the working directory, so the unpacking happens from
// inside the target folder; the previous one is restored whatever happens.
class WorkingFolder {
public:
    explicit WorkingFolder(int previous) : previous_(previous) {}
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() {
        if (::fchdir(previous_.get()) != 0)
            std::perror("corvane: cannot return to the working directory");
    }

private:
    FileDescriptor previous_;
};

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : u"unknown error"_s;
}

std::expected<ReadArchive, QString> openReader(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return std::unexpected(u"cannot read the update archive: "_s + errnoText());
    ReadArchive reader(archive_read_new(), &archive_read_free);
    if (!reader)
        return std::unexpected(u"cannot read the update archive: out of memory"_s);
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    if (archive_read_open_fd(reader.get(), fd, 64 * 1024) != ARCHIVE_OK)
        return std::unexpected(u"cannot read the update archive: "_s + archiveError(reader.get()));
    return reader;
}

// The next entry, null at the end.
std::expected<archive_entry*, QString> nextEntry(archive* reader) {
    archive_entry* entry = nullptr;
    const int read = archive_read_next_header(reader, &entry);
    if (read == ARCHIVE_EOF)
        return nullptr;
    if (read < ARCHIVE_WARN)
        return std::unexpected(u"cannot read the update archive: "_s + archiveError(reader));
    return entry;
}

// Reads every entry's header and skips its data, so a refused archive leaves nothing behind.
std::expected<void, QString> checkAll(int fd, ArchiveUnpacker::Limits limits) {
    auto reader = openReader(fd);
    if (!reader)
        return std::unexpected(reader.error());
    ArchiveEntryCheck check(limits);
    while (true) {
        const auto entry = nextEntry(reader->get());
        if (!entry)
            return std::unexpected(entry.error());
        if (!*entry)
            return {};
        if (auto admitted = check.admit(*entry); !admitted)
            return std::unexpected(admitted.error());
        if (archive_read_data_skip(reader->get()) < ARCHIVE_WARN)
            return std::unexpected(u"cannot read the update archive: "_s +
                                   archiveError(reader->get()));
    }
}

std::expected<void, QString> writeAll(int fd, ArchiveUnpacker::Limits limits) {
    auto reader = openReader(fd);
    if (!reader)
        return std::unexpected(reader.error());
    WriteArchive writer(archive_write_disk_new(), &archive_write_free);
    if (!writer || archive_write_disk_set_options(writer.get(), writeOptions) != ARCHIVE_OK)
        return std::unexpected(u"cannot unpack the update: out of memory"_s);
    ArchiveEntryCheck check(limits);
    qint64 written = 0;
    while (true) {
        const auto entry = nextEntry(reader->get());
        if (!entry)
            return std::unexpected(entry.error());
        if (!*entry)
            break;
        const auto admitted = check.admit(*entry);
        if (!admitted)
            return std::unexpected(admitted.error());
        if (!*admitted)
            continue;
        // Permissions, but never setuid, setgid or sticky; owners are never restored.
        archive_entry_set_perm(*entry, archive_entry_perm(*entry) & 0777);
        const QString name = QString::fromLocal8Bit(archive_entry_pathname(*entry));
        if (archive_write_header(writer.get(), *entry) != ARCHIVE_OK)
            return std::unexpected(u"cannot unpack %1: %2"_s.arg(name, archiveError(writer.get())));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while ((read = archive_read_data_block(reader->get(), &block, &size, &offset)) ==
               ARCHIVE_OK) {
            written += qint64(size);
            if (written > limits.unpackedBytes)
                return std::unexpected(u"the update archive unpacks to more than %1 bytes"_s.arg(
                    limits.unpackedBytes));
            if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_OK)
                return std::unexpected(
                    u"cannot unpack %1: %2"_s.arg(name, archiveError(writer.get())));
        }
        if (read != ARCHIVE_EOF)
            return std::unexpected(u"cannot read the update archive: "_s +
                                   archiveError(reader->get()));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return std::unexpected(u"cannot unpack %1: %2"_s.arg(name, archiveError(writer.get())));
    }
    // Folders get their permissions last, so a read-only one could still be filled.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return std::unexpected(u"cannot unpack the update: "_s + archiveError(writer.get()));
    return {};
}

} // namespace

std::expected<void, QString> ArchiveUnpacker::unpack(const QString& archive,
                                                     const QString& target) const {
    // Opened once for both readings, and never blocking on a FIFO put in its place.
    const FileDescriptor file(::open(QFile::encodeName(archive).constData(),
                                     O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        return std::unexpected(u"cannot open the update archive: "_s + errnoText());
    if (!S_ISREG(st.st_mode))
        return std::unexpected(u"the update archive is no regular file"_s);
    if (auto checked = checkAll(file.get(), limits_); !checked)
        return checked;

    const FileDescriptor folder(::open(QFile::encodeName(target).constData(),
                                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return std::unexpected(u"cannot open the folder to unpack into: "_s + errnoText());
    const int previousFolder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (previousFolder < 0)
        return std::unexpected(u"cannot note the working directory: "_s + errnoText());
    const WorkingFolder previous(previousFolder);
    if (::fchdir(folder.get()) != 0)
        return std::unexpected(u"cannot enter the folder to unpack into: "_s + errnoText());
    return writeAll(file.get(), limits_);
}

} // namespace corvane
