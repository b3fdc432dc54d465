#pragma once

#include "platform/DesktopConventions.h"
#include "platform/Platform.h"
#include "platform/linux/DisplaySession.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxInput.h"
#include "platform/linux/LinuxLog.h"
#include "platform/linux/LinuxLoginItem.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxStatusArea.h"
#include "platform/linux/LinuxWorkspace.h"

#include <memory>

namespace corvane::linux_desktop {

// The Linux desktop as the app's platform. Made once at start, after the Qt application.
class LinuxPlatform {
public:
    // `program` is this application's executable, for the login item. The display session is
    // the one that answers (see DisplaySession::open) unless one is given.
    explicit LinuxPlatform(const QString& program, bool revealPrivateLogs = false,
                           std::unique_ptr<DisplaySession> session = DisplaySession::open());

    Platform& platform() { return platform_; }
    DisplaySession& session() { return *session_; }
    LinuxRunningApplications& runningApplications() { return running_; }

    // Where Corvane keeps its settings: $XDG_CONFIG_HOME/corvane/com.nerlo.corvane.plist.
    static QString settingsFilePath();

    // How Linux names things, and which browsers are on before the user chooses; every
    // modifier offered for the prompt. The platform's own copy offers those the running
    // window manager lets through.
    static const DesktopConventions conventions;
    // Those conventions where titles come from Corvane's GNOME Shell extension, which the user
    // turns on.
    static DesktopConventions withGnomeShellExtension(DesktopConventions conventions);

private:
    std::unique_ptr<DisplaySession> session_;
    LinuxWorkspace workspace_;
    LinuxRunningApplications running_{*session_};
    LinuxInput input_{*session_};
    LinuxLoginItem loginItem_;
    LinuxLog log_;
    LinuxClock clock_;
    LinuxFileSystem files_;
    DesktopConventions conventions_;
    LinuxStatusArea statusArea_;
    Platform platform_;
};

} // namespace corvane::linux_desktop
