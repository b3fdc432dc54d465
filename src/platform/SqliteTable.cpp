#include "platform/SqliteTable.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::SqliteTable {

namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

FileReadError fromErrno(int error) {
    const QString description = QString::fromLocal8Bit(std::strerror(error));
    if (error == ENOENT || error == ENOTDIR)
        return {FileReadError::Reason::notFound, description};
    if (error == EACCES || error == EPERM)
        return {FileReadError::Reason::noPermission, description};
    return {FileReadError::Reason::other, description};
}

FileReadError fromDatabase(sqlite3* db, int code) {
    const QString description = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    const int primary = code & 0xff;
    if (primary == SQLITE_PERM || primary == SQLITE_AUTH)
        return {FileReadError::Reason::noPermission, description};
    return {FileReadError::Reason::other, description};
}

QString quoted(const QString& identifier) {
    return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

std::expected<QList<TableRow>, FileReadError> read(const QString& path, const QString& table,
                                                   const QStringList& columns) {
    const QByteArray localPath = QFile::encodeName(path);
    struct stat status {};
    if (::stat(localPath.constData(), &status) != 0)
        return std::unexpected(fromErrno(errno));
    // SQLite would open a FIFO and wait for a writer.
    if (!S_ISREG(status.st_mode))
        return std::unexpected(
            FileReadError{FileReadError::Reason::other, u"it isn’t a regular file"_s});
    if (::access(localPath.constData(), R_OK) != 0)
        return std::unexpected(fromErrno(errno));

    // Read-only, never immutable: the owner may write it meanwhile (in WAL mode a reader sees
    // the last commit, and reads the -shm file even where it may not write it). No busy
    // handler: a database held locked is reported at once rather than waited for.
    const QByteArray uri = "file:" + localPath.toPercentEncoding("/") + "?mode=ro";
    sqlite3* opened = nullptr;
    const int openCode =
        sqlite3_open_v2(uri.constData(), &opened,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, CloseDatabase> db(opened);
    if (openCode != SQLITE_OK)
        return std::unexpected(fromDatabase(db.get(), openCode));
    sqlite3_extended_result_codes(db.get(), 1);
    // The file is someone else's: its schema runs none of our functions, and no text or blob
    // is taken beyond a size any profile list needs.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // A column the table lacks is an error, never the text of its name: SQLite would otherwise
    // read a double-quoted name it doesn't know as a string.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, 1024 * 1024);

    // A table or column the file lacks is named in words of ours: SQLite's own message for it
    // changes between releases (3.46 adds a hint about string literals).
    const QByteArray tableName = table.toUtf8();
    if (const int code = sqlite3_table_column_metadata(db.get(), nullptr, tableName.constData(), nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr);
        code != SQLITE_OK) {
        if ((code & 0xff) != SQLITE_ERROR)
            return std::unexpected(fromDatabase(db.get(), code));
        return std::unexpected(FileReadError{FileReadError::Reason::other, u"no such table: "_s + table});
    }
    QStringList names;
    for (const QString& column : columns) {
        const QByteArray columnName = column.toUtf8();
        const int code = sqlite3_table_column_metadata(db.get(), nullptr, tableName.constData(),
                                                       columnName.constData(), nullptr, nullptr,
                                                       nullptr, nullptr, nullptr);
        if (code != SQLITE_OK && (code & 0xff) != SQLITE_ERROR)
            return std::unexpected(fromDatabase(db.get(), code));
        if (code != SQLITE_OK)
            return std::unexpected(FileReadError{FileReadError::Reason::other, u"no such column: "_s + column});
        names.append(quoted(column));
    }
    const QByteArray query =
        (u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + quoted(table)).toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const int prepareCode =
        sqlite3_prepare_v2(db.get(), query.constData(), int(query.size()), &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(prepared);
    if (prepareCode != SQLITE_OK)
        return std::unexpected(fromDatabase(db.get(), prepareCode));

    QList<TableRow> rows;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (rows.size() == maxRows)
            return std::unexpected(
                FileReadError{FileReadError::Reason::other, u"its table has too many rows"_s});
        TableRow row;
        row.reserve(columns.size());
        for (int i = 0; i < int(columns.size()); ++i) {
            if (sqlite3_column_type(statement.get(), i) == SQLITE_NULL) {
                row.append(std::nullopt);
                continue;
            }
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), i));
            const int size = sqlite3_column_bytes(statement.get(), i);
            row.append(text ? QByteArray(text, size) : QByteArray(""));
        }
        rows.append(std::move(row));
    }
    if (code != SQLITE_DONE)
        return std::unexpected(fromDatabase(db.get(), code));
    return rows;
}

} // namespace corvane::SqliteTable
