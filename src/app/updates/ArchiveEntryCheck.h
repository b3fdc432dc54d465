#pragma once

#include "app/updates/ArchiveUnpacker.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>
#include <string_view>
#include <vector>

struct archive_entry;

namespace corvane {

// Decides on each entry of an update archive, in the archive's order, whether it may be
// written, from its name, its kind, its size and where a link leads, and sums what it may write.
// The unpacker runs one over the whole archive before anything is written and another as each
// entry is written (the file could change in between).
class ArchiveEntryCheck {
public:
    explicit ArchiveEntryCheck(ArchiveUnpacker::Limits limits) : limits_(limits) {}

    // Whether to write the entry: the top folder itself ("./") is not written; the caller
    // sets it up. An error refuses the whole archive and says why.
    std::expected<bool, QString> admit(archive_entry* entry);

private:
    // What the tree holds at each path so far, as the archive's entries build it in order.
    enum class Kind { file, folder, link };

    // Whether a folder on the way to `path` is a link from an earlier entry.
    bool throughLink(const std::vector<std::string_view>& path) const;

    ArchiveUnpacker::Limits limits_;
    QHash<QByteArray, Kind> kinds_;
    qsizetype entries_ = 0;
    qint64 bytes_ = 0;
};

} // namespace corvane
