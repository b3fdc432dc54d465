#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <expected>
#include <string_view>
#include <vector>

struct archive_entry;

namespace corvane {

// What an update archive may hold. An installation is a few dozen files of a few MB; an archive
// far past that is no release.
struct ArchiveLimits {
    static constexpr qint64 maxUnpackedBytes = qint64(512) * 1024 * 1024;
    static constexpr qsizetype maxEntries = 10'000;
    qint64 unpackedBytes = maxUnpackedBytes;
    qsizetype entries = maxEntries;
};

// Decides on each entry of an update archive, in the archive's order, whether it may be
// written, from its name, its kind, its size and where a link leads, and sums what it may write.
// The unpacker runs one over the whole archive before anything is written and another as each
// entry is written (the file could change in between).
class ArchiveEntryCheck {
public:
    explicit ArchiveEntryCheck(ArchiveLimits limits) : limits_(limits) {}

    // Whether to write the entry: the top folder itself ("./") is not written; the caller
    // sets it up. An error refuses the whole archive and says why.
    std::expected<bool, QString> admit(archive_entry* entry);

private:
    // What the tree holds at each path so far, as the archive's entries build it in order.
    enum class Kind { file, folder, link };

    // Whether a folder on the way to `path` is a link from an earlier entry.
    bool throughLink(const std::vector<std::string_view>& path) const;

    ArchiveLimits limits_;
    QHash<QByteArray, Kind> kinds_;
    qsizetype entries_ = 0;
    qint64 bytes_ = 0;
};

} // namespace corvane
