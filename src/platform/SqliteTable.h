#pragma once

#include "platform/FileSystem.h"

// Reading the rows of a table of another program's SQLite database, read-only, while that
// program may be writing it: both backends' file systems read databases through this.
namespace corvane::SqliteTable {

// More rows than any table Corvane reads holds; a table with more is refused.
inline constexpr int maxRows = 10'000;

// The values of `columns` in every row of `table` of the database at `path` (see
// FileSystem::readTable). Only a regular file is opened, so a FIFO can't hold the caller up.
std::expected<QList<TableRow>, FileReadError> read(const QString& path, const QString& table,
                                                   const QStringList& columns);

} // namespace corvane::SqliteTable
