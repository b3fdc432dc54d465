#pragma once

#include "platform/DesktopConventions.h"

#include <QList>
#include <QString>

namespace corvane::linux_desktop {

// What the desktop is, as far as its mouse bindings go.
struct WindowManagerIdentity {
    QString name;            // as it announces itself on X11 (_NET_SUPPORTING_WM_CHECK)
    QString currentDesktop;  // $XDG_CURRENT_DESKTOP
    QString kdeSessionVersion;
};

// The modifiers a window manager keeps for itself in its stock setup, to move or resize the
// window under a click: a link clicked with one held never reaches the app. Empty where none
// is known (i3 and Sway leave it to the user's config).
Modifiers modifiersTakenByWindowManager(const WindowManagerIdentity& identity);

// The modifiers a click lets through, in the order Corvane prefers them (Alt first, as on the
// Mac; Ctrl last, since terminals and editors open links on Ctrl+click).
QList<ModifierChoice> promptModifiersLettingThrough(Modifiers taken);

} // namespace corvane::linux_desktop
