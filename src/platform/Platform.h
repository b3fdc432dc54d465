#pragma once

#include "Accessibility.h"
#include "AppleScriptEngine.h"
#include "Clock.h"
#include "EventState.h"
#include "FileSystem.h"
#include "KeyboardLayout.h"
#include "Log.h"
#include "LoginItem.h"
#include "RunningApplications.h"
#include "WindowServer.h"
#include "Workspace.h"

namespace corvane {

// Everything the operating system provides, handed down through constructors. The backend
// (the Linux desktop, or the simulated Mac in tests) owns the objects; this only refers to them.
struct Platform {
    Accessibility& accessibility;
    AppleScriptEngine& appleScript;
    Workspace& workspace;
    RunningApplications& runningApplications;
    WindowServer& windowServer;
    EventState& eventState;
    KeyboardLayout& keyboardLayout;
    LoginItem& loginItem;
    Log& log;
    Clock& clock;
    FileSystem& fileSystem;
};

} // namespace corvane
