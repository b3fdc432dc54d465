#pragma once

#include "mac/AppleScriptEngine.h"
#include "mac/Accessibility.h"
#include "mac/WindowServer.h"

namespace corvane {

// What automating another application takes on the Mac: its menus and windows through
// Accessibility, AppleScript, and the window server's list. Only a Mac (real or simulated)
// provides it; other desktops have no such thing, and browsers that need it are not built there.
struct MacAutomation {
    Accessibility& accessibility;
    AppleScriptEngine& appleScript;
    WindowServer& windowServer;
};

} // namespace corvane
