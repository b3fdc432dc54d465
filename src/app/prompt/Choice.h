#pragma once

#include "kit/BrowserProfile.h"

#include <QString>

namespace corvane {

// The answer of a prompt. A cancelled prompt gives no Choice at all.
struct Choice {
    BrowserProfile profile;
    bool newWindow = false;
    bool always = false;
    bool alwaysFromApp = false;
    bool privateWindow = false; // Command (Ctrl) held: a private window, and nothing remembered
    // What the browser takes the focus with: the desktop's token, asked for by the prompt as
    // the user answered it; empty where the desktop gives none.
    QString activationToken = {};

    friend bool operator==(const Choice&, const Choice&) = default;
};

// The offer of an app rule: the source app's window title names one listed profile.
struct AppPinOffer {
    QString appName;
    QString profileName;

    friend bool operator==(const AppPinOffer&, const AppPinOffer&) = default;
};

} // namespace corvane
