#include "platform/linux/WindowManagerKeys.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

struct Binding {
    QLatin1StringView name;
    Modifier taken;
};

// Window managers by the name they announce, and the modifier their stock bindings move
// windows with.
constexpr std::array windowManagers{
    Binding{"Openbox"_L1, Modifier::option},
    Binding{"Xfwm4"_L1, Modifier::option},
    Binding{"Fluxbox"_L1, Modifier::option},
    Binding{"IceWM"_L1, Modifier::option},
    Binding{"Enlightenment"_L1, Modifier::option},
    Binding{"Marco"_L1, Modifier::option},
    Binding{"Metacity"_L1, Modifier::option},
    Binding{"Mutter (Muffin)"_L1, Modifier::option},
    Binding{"GNOME Shell"_L1, Modifier::super},
    Binding{"Mutter"_L1, Modifier::super},
};

// Desktops by $XDG_CURRENT_DESKTOP, for Wayland sessions, where no X window announces a name.
constexpr std::array desktops{
    Binding{"LXDE"_L1, Modifier::option},
    Binding{"LXQt"_L1, Modifier::option},
    Binding{"XFCE"_L1, Modifier::option},
    Binding{"MATE"_L1, Modifier::option},
    Binding{"X-Cinnamon"_L1, Modifier::option},
    Binding{"GNOME"_L1, Modifier::super},
    Binding{"Budgie"_L1, Modifier::super},
    Binding{"Hyprland"_L1, Modifier::super},
};

} // namespace

Modifiers modifiersTakenByWindowManager(const WindowManagerIdentity& identity) {
    Modifiers taken;
    for (const Binding& binding : windowManagers) {
        if (identity.name.compare(binding.name, Qt::CaseInsensitive) == 0)
            taken |= binding.taken;
    }
    // KWin moves windows with Alt up to Plasma 5 and with Meta since Plasma 6.
    const bool isKDE = identity.name.compare("KWin"_L1, Qt::CaseInsensitive) == 0 ||
                       identity.currentDesktop.split(u':').contains("KDE"_L1, Qt::CaseInsensitive);
    if (isKDE)
        taken |= identity.kdeSessionVersion.toInt() >= 6 ? Modifier::super : Modifier::option;
    // The desktop's own name counts only where the window manager didn't say: a user may run
    // another one inside it.
    if (!identity.name.isEmpty() && !isKDE)
        return taken;
    for (const QString& desktop : identity.currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        for (const Binding& binding : desktops) {
            if (desktop.compare(binding.name, Qt::CaseInsensitive) == 0)
                taken |= binding.taken;
        }
    }
    return taken;
}

QList<ModifierChoice> promptModifiersLettingThrough(Modifiers taken) {
    static const std::array<ModifierChoice, 4> preferred{{
        {Modifier::option, u"Alt"_s},
        {Modifier::super, u"Super"_s},
        {Modifier::shift, u"Shift"_s},
        {Modifier::command, u"Ctrl"_s},
    }};
    QList<ModifierChoice> offered;
    for (const ModifierChoice& choice : preferred) {
        if (!taken.testFlag(choice.key))
            offered.append(choice);
    }
    if (offered.isEmpty())
        offered.append(preferred.front());
    return offered;
}

} // namespace corvane::linux_desktop
