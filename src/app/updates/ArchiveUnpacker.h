#pragma once

#include "app/updates/ArchiveEntryCheck.h"

#include <QString>
#include <QtGlobal>
#include <expected>

namespace corvane {

// Unpacks an update archive (tar, plain or gzip-compressed) into an empty folder, refusing the
// whole archive before anything is written when one entry could reach outside that folder or
// is no plain file, folder or link: an absolute path or a ".." in a path, a link that leads out,
// a device, a FIFO or a socket. The archive is signed, so this guards against a release built
// wrongly or a signing key gone astray, not against everyday input.
class ArchiveUnpacker {
public:
    using Limits = ArchiveLimits;
    static constexpr qint64 maxUnpackedBytes = ArchiveLimits::maxUnpackedBytes;
    static constexpr qsizetype maxEntries = ArchiveLimits::maxEntries;

    ArchiveUnpacker() = default;
    explicit ArchiveUnpacker(Limits limits) : limits_(limits) {}

    // Unpacks `archive` into `target`, an existing empty folder. Owners are not restored and
    // permissions keep only their rwx bits. On an error the text says why, for the log;
    // `target` is left empty when the archive was refused, and may hold part of the tree when
    // writing failed midway, for the caller to remove.
    std::expected<void, QString> unpack(const QString& archive, const QString& target) const;

private:
    Limits limits_;
};

} // namespace corvane
