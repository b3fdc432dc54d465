#pragma once

#include "platform/FileSystem.h"

namespace corvane::linux_desktop {

// The real files.
class LinuxFileSystem final : public FileSystem {
public:
    static constexpr qint64 maxFileSize = 32 * 1024 * 1024;

    std::expected<QByteArray, FileReadError> readAll(const QString& path) override;
    std::expected<QList<TableRow>, FileReadError> readTable(const QString& path, const QString& table,
                                                            const QStringList& columns) override;
    QString homePath() const override;
};

} // namespace corvane::linux_desktop
