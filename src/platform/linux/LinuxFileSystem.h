#pragma once

#include "platform/FileSystem.h"

namespace corvane::linux_desktop {

// The real files.
class LinuxFileSystem final : public FileSystem {
public:
    std::expected<QByteArray, FileReadError> readAll(const QString& path) override;
    QString homePath() const override;
};

} // namespace corvane::linux_desktop
