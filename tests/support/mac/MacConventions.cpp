#include "mac/MacConventions.h"

using namespace Qt::StringLiterals;

namespace corvane {

const DesktopConventions macConventions{
    .enablesEveryInstalledBrowser = false,
    .optionKeyName = u"⌥"_s,
    .commandKeyName = u"⌘"_s,
    // The Mac's window server takes no modifier over a click.
    .promptModifiers = {{Modifier::option, u"⌥"_s}},
    .promptModifierUnreadable = {},
    .accessDeniedFormat =
        u"macOS doesn’t let Corvane read %1’s profiles. Click Allow Access, then click Allow."_s,
    .settingsWindowTitle = {},
    .statusMenuName = u"menu bar menu"_s,
    .statusMenuTakesShortcuts = true,
    .grantsFolderAccessByChoosing = true,
    .profilesFooter =
        u"The prompt lists the ticked profiles of each browser that is on. A new profile is ticked. Safari must be running to show its profiles, and it needs Accessibility access. When macOS protects Chrome’s profiles, click Allow Access one time."_s,
    .accessibilityTitle = u"Accessibility access"_s,
    .accessibilityDescription =
        u"Corvane needs it to read the title of the window that a link comes from, and Safari’s profiles."_s,
    .titlesCanBeGranted = true,
    .grantButtonTitle = u"Grant…"_s,
    .accessibilitySettingsURL =
        u"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"_s,
    .titlesUnreadable = {},
    .welcome = {
        .subtitle = u"When you click a link in another app, Corvane asks which browser and profile to use to open it."_s,
        .whyHeadline = u"Corvane needs Accessibility access"_s,
        .whyText = u"Corvane reads the title of the window that a link comes from. The title can name an account, so Corvane can suggest a profile. Safari does not let other apps choose a profile. So Corvane also reads the names of your profiles from Safari’s File menu, and it chooses File ▸ New ‹Profile› Window."_s,
        .privacyHeadline = u"What Corvane reads stays on this Mac"_s,
        .privacyText = u"Corvane uses the access only for these things. It does not send your links, your window titles or your choices to us or to anyone else. You can turn off the access at any time in System Settings."_s,
        .explainStatus = u"When you click Continue, macOS asks you to allow the access. Click Open System Settings in the message from macOS, and turn on Corvane."_s,
        .waitingStatus = u"Turn on Corvane in System Settings ▸ Privacy & Security ▸ Accessibility. macOS can ask for your password. This window shows a tick when the access is on."_s,
        .grantedStatus = u"Thank you. Corvane has Accessibility access."_s,
        .openSettingsButton = u"Open System Settings"_s,
        .notNowHelp = u"You can turn on the access later in Settings ▸ General."_s,
    },
};

} // namespace corvane
