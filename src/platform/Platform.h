#pragma once

#include "platform/Clock.h"
#include "platform/DesktopConventions.h"
#include "platform/EventState.h"
#include "platform/FileSystem.h"
#include "platform/KeyboardLayout.h"
#include "platform/Log.h"
#include "platform/LoginItem.h"
#include "platform/RunningApplications.h"
#include "platform/StatusArea.h"
#include "platform/WindowActivation.h"
#include "platform/WindowPresence.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"

namespace corvane {

// Everything the operating system provides, handed down through constructors. The backend
// (the Linux desktop, or the simulated Mac in tests) owns the objects; this only refers to them.
struct Platform {
    Windows& windows;
    Workspace& workspace;
    RunningApplications& runningApplications;
    EventState& eventState;
    KeyboardLayout& keyboardLayout;
    LoginItem& loginItem;
    Log& log;
    Clock& clock;
    FileSystem& fileSystem;
    WindowActivation& windowActivation;
    const DesktopConventions& conventions;
    // None where windows show in the task bar by themselves (Linux).
    WindowPresence* windowPresence;
    // Whether the desktop shows a tray now.
    StatusArea& statusArea;
};

} // namespace corvane
