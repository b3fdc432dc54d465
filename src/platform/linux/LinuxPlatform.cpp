#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/WindowManagerKeys.h"
#include "platform/linux/Xdg.h"

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

const DesktopConventions LinuxPlatform::conventions{
    // Safari never runs here: every supported browser that is installed is on.
    .enablesEveryInstalledBrowser = true,
    .optionKeyName = u"Alt"_s,
    .commandKeyName = u"Ctrl"_s,
    .promptModifiers = promptModifiersLettingThrough({}),
    .promptModifierUnreadable = {},
    .accessDeniedFormat =
        u"Corvane isn’t allowed to read %1’s profiles. Give your user read access to its folder, then click Refresh Profiles."_s,
    // Named for the task bar and the window switcher, where a bare "General" says nothing.
    .settingsWindowTitle = u"Corvane Settings"_s,
    .statusMenuName = u"tray menu"_s,
    // A tray menu's items take no shortcuts while it is open: showing them would promise keys
    // that do nothing.
    .statusMenuTakesShortcuts = false,
    .grantsFolderAccessByChoosing = false,
    .profilesFooter =
        u"The prompt lists the ticked profiles of each browser that is on. A new profile is ticked. A browser’s profiles appear once it has been opened."_s,
    .accessibilityTitle = u"Window titles"_s,
    .accessibilityDescription =
        u"Corvane reads the title of the window that a link comes from, to suggest a profile."_s,
    // On X11 titles need no permission; elsewhere there is nothing to grant.
    .titlesCanBeGranted = false,
    .grantButtonTitle = u"Grant…"_s,
    .accessibilitySettingsURL = {},
    .titlesUnreadable =
        u"This desktop doesn’t let apps read the titles of other windows. Corvane suggests profiles from your earlier choices."_s,
    .welcome = {
        .subtitle = u"When you click a link in another app, Corvane asks which browser and profile to use to open it."_s,
        .whyHeadline = u"Window titles can’t be read on this desktop"_s,
        .whyText = u"Corvane suggests a profile when the title of the window that a link comes from names an account. This desktop doesn’t let apps read the titles of other windows, so Corvane suggests the profile you chose last for the site or the app instead. In an X11 session, titles can be read."_s,
        .privacyHeadline = u"What Corvane reads stays on this computer"_s,
        .privacyText = u"It does not send your links, your window titles or your choices to us or to anyone else."_s,
        .explainStatus = u"There is nothing to turn on. Corvane works without the titles."_s,
        .waitingStatus = {},
        .grantedStatus = u"Corvane can read window titles now."_s,
        .openSettingsButton = {},
        .notNowHelp = {},
    },
};

// GNOME Shell lets no app read other windows' titles: the user turns on Corvane's extension,
// which Corvane installs and asks the Shell to enable.
DesktopConventions LinuxPlatform::withGnomeShellExtension(DesktopConventions here) {
    here.titlesCanBeGranted = true;
    here.grantButtonTitle = u"Turn On…"_s;
    here.welcome.whyHeadline = u"Turn on Corvane’s GNOME Shell extension"_s;
    here.welcome.whyText =
        u"Corvane suggests a profile when the title of the window that a link comes from names an account. GNOME doesn’t let apps read the titles of other windows, so Corvane brings a small GNOME Shell extension that tells it the title of the window you are in, and nothing else."_s;
    here.welcome.explainStatus =
        u"When you click Continue, Corvane installs its extension and asks GNOME Shell to turn it on."_s;
    here.welcome.waitingStatus =
        u"Corvane asked GNOME Shell to turn on its extension. The first time, GNOME Shell finds it only after you log out and back in. This window shows a tick when the extension is on."_s;
    here.welcome.grantedStatus = u"Thank you. Corvane can read window titles now."_s;
    here.welcome.openSettingsButton = u"Try Again"_s;
    here.welcome.notNowHelp = u"You can turn on the extension later in Settings ▸ General."_s;
    return here;
}

namespace {

DesktopConventions conventionsFor(const DisplaySession& session) {
    DesktopConventions here = LinuxPlatform::conventions;
    const WindowManagerIdentity identity{
        .name = session.windowManagerName().value_or(QString()),
        .currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        .kdeSessionVersion = qEnvironmentVariable("KDE_SESSION_VERSION"),
    };
    here.promptModifiers = promptModifiersLettingThrough(modifiersTakenByWindowManager(identity));
    if (session.readsTitlesThroughShellExtension())
        here = LinuxPlatform::withGnomeShellExtension(std::move(here));
    if (!session.readsHeldModifiers())
        here.promptModifierUnreadable =
            u"Your desktop doesn’t let Corvane see the keys you hold while you click in another app, "
            u"so no key brings up the prompt here. Before you click the link, choose Ask for the Next "
            u"Link in Corvane’s menu, or run “corvane --ask-next” (from a keyboard shortcut of your "
            u"desktop, for example)."_s;
    return here;
}

} // namespace

QString LinuxPlatform::settingsFilePath() {
    return xdg::configHome() + u"/corvane/com.nerlo.corvane.plist"_s;
}

LinuxPlatform::LinuxPlatform(const QString& program, bool revealPrivateLogs,
                             std::unique_ptr<DisplaySession> session)
    : session_(std::move(session)), workspace_(program), loginItem_(program), log_(revealPrivateLogs),
      conventions_(conventionsFor(*session_)),
      statusArea_(session_->hasXEmbedTray() ? std::function<bool()>([this] { return *session_->hasXEmbedTray(); })
                                             : std::function<bool()>()),
      // Windows show in the task bar by themselves: there is no Dock presence to switch.
      platform_{session_->windows(), workspace_, running_, input_,     input_, loginItem_,
                log_,                clock_,     files_,   session_->activation(), conventions_, nullptr, statusArea_} {}

} // namespace corvane::linux_desktop
