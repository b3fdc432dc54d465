#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace corvane {

// Why a file could not be read. A lack of permission is told apart because the user can fix it
// (by granting access); every other reason is "not there" to the caller.
struct FileReadError {
    enum class Reason { noPermission, notFound, other };
    Reason reason = Reason::other;
    QString description;

    friend bool operator==(const FileReadError&, const FileReadError&) = default;
};

// Files that belong to the user and to other applications.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // A whole regular file of at most 32 MB, far more than Chromium's "Local State" needs. Anything
    // else (a FIFO, a device, a folder, a larger file) fails at once with `other`, never blocking
    // on a FIFO nor reading a device without end.
    virtual std::expected<QByteArray, FileReadError> readAll(const QString& path) = 0;
    // The user's home folder, without a trailing slash.
    virtual QString homePath() const = 0;
};

} // namespace corvane
