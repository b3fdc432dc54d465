#pragma once

#include "platform/Keys.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The Welcome window's words on one desktop.
struct WelcomeTexts {
    QString subtitle;
    QString whyHeadline;
    QString whyText;
    QString privacyHeadline;
    QString privacyText;
    // The status line of each step: nothing asked yet, waiting for the user, granted.
    QString explainStatus;
    QString waitingStatus;
    QString grantedStatus;
    // The button that opens the desktop's settings while waiting; none where there is nothing
    // to open (then the window only explains, and Continue is not offered).
    QString openSettingsButton;
    QString notNowHelp;
};

// A modifier key the user can hold while clicking a link to get the prompt.
struct ModifierChoice {
    Modifier key = Modifier::option;
    QString name; // as printed on the keyboard
};

// What one desktop calls things and which defaults suit it. Each text is written once per
// desktop, in its backend.
struct DesktopConventions {
    // Before the user has chosen: only the desktop's own browser is on (the Mac's Safari), or
    // every supported browser that is installed.
    bool enablesEveryInstalledBrowser = false;
    // The key that flips "new window" in the prompt, as printed on the keyboard.
    QString optionKeyName;
    // Command (Ctrl on a PC), as printed on the keyboard: with a digit or Return the prompt
    // opens privately.
    QString commandKeyName;
    // The modifiers that reach Corvane when held over a click here (a window manager keeps
    // some for moving windows), the default first. Never empty.
    QList<ModifierChoice> promptModifiers;
    // Where the desktop hides the keys held over a click in another app (most Wayland
    // compositors), why no held key brings up the prompt and what does instead; empty where
    // they can be read.
    QString promptModifierUnreadable;
    // Why a browser's profiles can't be read for lack of permission; "%1" is the browser's name.
    QString accessDeniedFormat;
    // The Settings window's title; empty: the open tab's name, as the Mac's settings windows do.
    QString settingsWindowTitle;
    // What the status item's menu is called here, as in "the tray menu offers the update".
    QString statusMenuName;
    // Whether the status item's menu takes its items' key shortcuts while it is open (the Mac's
    // does); where it doesn't, none is shown.
    bool statusMenuTakesShortcuts = false;
    // Whether choosing a browser's folder in a dialog grants Corvane access to it (the Mac's
    // privacy protection); where it does not, no "Allow Access…" is offered.
    bool grantsFolderAccessByChoosing = false;
    // The footer of the Profiles settings: what the list means on this desktop.
    QString profilesFooter;
    // The General settings' row about reading other windows' titles: its title, what it is
    // for, whether the user has a step to take for it and its button, where the desktop's own
    // settings for it are (none where Corvane takes the step itself), and what to say when
    // titles can't be read at all on this desktop.
    QString accessibilityTitle;
    QString accessibilityDescription;
    bool titlesCanBeGranted = false;
    QString grantButtonTitle;
    QString accessibilitySettingsURL;
    QString titlesUnreadable;
    WelcomeTexts welcome;

    // The offered modifier stored under that name; the default when it names none offered.
    const ModifierChoice& promptModifier(const std::optional<QString>& chosen) const {
        for (const ModifierChoice& choice : promptModifiers) {
            if (chosen && storedName(choice.key) == *chosen)
                return choice;
        }
        return promptModifiers.front();
    }
};

} // namespace corvane
