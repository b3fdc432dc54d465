#include "LinuxPlatform.h"

namespace corvane::linux_desktop {

LinuxPlatform::LinuxPlatform(const QString& program, bool revealPrivateLogs)
    : loginItem_(program), log_(revealPrivateLogs),
      platform_{accessibility_, appleScript_, workspace_, running_, windowServer_, input_,
                input_,         loginItem_,  log_,       clock_,   files_} {}

} // namespace corvane::linux_desktop
