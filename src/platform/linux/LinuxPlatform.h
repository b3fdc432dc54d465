#pragma once

#include "LinuxAccessibility.h"
#include "LinuxAppleScript.h"
#include "LinuxClock.h"
#include "LinuxFileSystem.h"
#include "LinuxInput.h"
#include "LinuxLog.h"
#include "LinuxLoginItem.h"
#include "LinuxRunningApplications.h"
#include "LinuxWindowServer.h"
#include "LinuxWorkspace.h"
#include "Platform.h"
#include "X11Session.h"

namespace corvane::linux_desktop {

// The Linux desktop as the app's platform. Made once at start, after the Qt application.
class LinuxPlatform {
public:
    // `program` is this application's executable, for the login item.
    explicit LinuxPlatform(const QString& program, bool revealPrivateLogs = false);

    Platform& platform() { return platform_; }

private:
    X11Session x11_;
    LinuxAccessibility accessibility_{x11_};
    LinuxAppleScript appleScript_;
    LinuxWorkspace workspace_;
    LinuxRunningApplications running_{x11_};
    LinuxWindowServer windowServer_{x11_};
    LinuxInput input_;
    LinuxLoginItem loginItem_;
    LinuxLog log_;
    LinuxClock clock_;
    LinuxFileSystem files_;
    Platform platform_;
};

} // namespace corvane::linux_desktop
