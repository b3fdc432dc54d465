#pragma once

#include "FileSystem.h"

namespace corvane::linux_desktop {

// The real files; Chrome keeps its data under $XDG_CONFIG_HOME (Chromium's when only that is
// there).
class LinuxFileSystem final : public FileSystem {
public:
    std::expected<QByteArray, FileReadError> readAll(const QString& path) override;
    QString homePath() const override;
    std::optional<QString> browserDataFolder(const QString& bundleID) const override;
};

} // namespace corvane::linux_desktop
