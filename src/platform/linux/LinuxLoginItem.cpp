#include "platform/linux/LinuxLoginItem.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/OwnFile.h"
#include "platform/linux/OwnProgram.h"
#include "platform/linux/Xdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

LinuxLoginItem::LinuxLoginItem(QString program) : program_(std::move(program)) {}

QString LinuxLoginItem::entryPath() const {
    return xdg::configHome() + u"/autostart/corvane.desktop"_s;
}

LoginItem::Status LinuxLoginItem::status() const {
    if (!QFileInfo::exists(entryPath()))
        return Status::notRegistered;
    const auto entry = DesktopEntry::read(entryPath(), u"corvane.desktop"_s);
    if (!entry || entry->hidden)
        return Status::notRegistered;
    return Status::enabled;
}

std::expected<void, PlatformError> LinuxLoginItem::registerItem() {
    const QString path = entryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString text = u"[Desktop Entry]\nType=Application\nName=Corvane\nExec="_s +
                         DesktopEntry::execProgram(launchablePath(program_)) +
                         u"\nX-GNOME-Autostart-enabled=true\n"_s;
    if (auto written = OwnFile::replace(path, text.toUtf8(), 0644); !written)
        return std::unexpected(PlatformError{u"corvane.linux"_s, 5, u"Couldn’t write %1: %2"_s.arg(path, written.error())});
    return {};
}

std::expected<void, PlatformError> LinuxLoginItem::unregisterItem() {
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        return std::unexpected(PlatformError{u"corvane.linux"_s, 5, file.errorString()});
    return {};
}

std::optional<QString> LinuxLoginItem::caveat() const {
    // Sway, i3 and Hyprland start only what their own configuration says; XDG autostart
    // entries run where the session has a runner for them (GNOME, Plasma, Xfce, LXQt).
    struct Compositor {
        const char* variable;
        QString name;
        QString line; // %1: the command
        QString file; // relative to the configuration folder
    };
    const Compositor compositors[] = {
        {"HYPRLAND_INSTANCE_SIGNATURE", u"Hyprland"_s, u"exec-once = %1"_s, u"hypr/hyprland.conf"_s},
        {"SWAYSOCK", u"Sway"_s, u"exec %1"_s, u"sway/config"_s},
        {"I3SOCK", u"i3"_s, u"exec --no-startup-id %1"_s, u"i3/config"_s},
    };
    for (const Compositor& compositor : compositors) {
        if (qEnvironmentVariableIsEmpty(compositor.variable))
            continue;
        QString folder = xdg::configHome();
        if (const QString home = QDir::homePath(); folder.startsWith(home + u'/'))
            folder = u"~"_s + folder.mid(home.size());
        const QString line = compositor.line.arg(DesktopEntry::execProgram(launchablePath(program_)));
        return u"%1 doesn’t start login applications by itself: to start Corvane at login, add "
               u"“%2” to %3."_s.arg(compositor.name, line, folder + u'/' + compositor.file);
    }
    return std::nullopt;
}

} // namespace corvane::linux_desktop
