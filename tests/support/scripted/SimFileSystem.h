#pragma once

#include "platform/FileSystem.h"

#include <QSet>

namespace corvane::sim {

// Real files under a home folder the test chooses.
// Paths can be protected, as macOS protects other applications' data until the user allows
// access.
class SimFileSystem final : public FileSystem {
public:
    explicit SimFileSystem(QString homePath) : home_(std::move(homePath)) {}

    std::expected<QByteArray, FileReadError> readAll(const QString& path) override;
    std::expected<QList<TableRow>, FileReadError> readTable(const QString& path, const QString& table,
                                                            const QStringList& columns) override;
    QString homePath() const override { return home_; }

    void setHomePath(QString path) { home_ = std::move(path); }
    void protect(const QString& path) { protected_.insert(path); }
    void unprotect(const QString& path) { protected_.remove(path); }

private:
    QString home_;
    QSet<QString> protected_;
};

} // namespace corvane::sim
