#pragma once

#include "platform/Log.h"

namespace corvane::linux_desktop {

// Writes to the systemd journal, with the subsystem and category as fields; to standard error
// when there is no journal.
class LinuxLog final : public Log {
public:
    explicit LinuxLog(bool revealPrivate = false) : revealPrivate_(revealPrivate) {}
    void write(const LogMessage& message) override;

private:
    bool revealPrivate_;
};

} // namespace corvane::linux_desktop
