#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

// One row of a database table: the values of the columns asked for, in their order, each as the
// bytes of its text (UTF-8 as the database keeps it); none for NULL.
using TableRow = QList<std::optional<QByteArray>>;

// Files that belong to the user and to other applications.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // A whole regular file of at most 32 MB, far more than Chromium's "Local State" needs. Anything
    // else (a FIFO, a device, a folder, a larger file) fails at once with `other`, never blocking
    // on a FIFO nor reading a device without end.
    virtual std::expected<QByteArray, FileReadError> readAll(const QString& path) = 0;
    // The values of `columns` in every row of `table` of the SQLite database at `path`, which
    // another program owns and may be writing: opened read-only, changing nothing of it. A
    // locked, damaged or differently shaped database fails with `other`, in SQLite's words.
    virtual std::expected<QList<TableRow>, FileReadError> readTable(const QString& path,
                                                                    const QString& table,
                                                                    const QStringList& columns) = 0;
    // The user's home folder, without a trailing slash.
    virtual QString homePath() const = 0;
};

} // namespace corvane
