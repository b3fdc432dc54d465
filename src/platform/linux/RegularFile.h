#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Reading a whole file that Corvane does not own the shape of (its settings, Chromium's
// "Local State"), safely: only a regular file, and only up to a size the caller names. A FIFO
// would block the reader until some writer came (SIGTERM included: the signal is handled in
// the event loop the read holds up), and /dev/zero would never end.
namespace corvane::linux_desktop::RegularFile {

struct Error {
    enum class Reason { notFound, noPermission, notRegularFile, tooLarge, other };
    Reason reason = Reason::other;
    QString description; // the system's words, or ours for the two refusals

    friend bool operator==(const Error&, const Error&) = default;
};

// The file's bytes, when `path` names a regular file (through symbolic links) of at most
// `maxBytes` bytes. The file is opened without blocking and checked through the opened
// descriptor, so it cannot be swapped for a FIFO between the check and the read; a file that
// grows past the limit while it is read is refused too. A file written to while it is read is
// read again, and refused (`other`) when it keeps changing, so the bytes are never a mixture
// of two versions.
std::expected<QByteArray, Error> read(const QString& path, qint64 maxBytes);

} // namespace corvane::linux_desktop::RegularFile
