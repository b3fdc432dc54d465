#include "platform/linux/LinuxLoginItem.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/OwnProgram.h"
#include "platform/linux/Xdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(PlatformError{u"corvane.linux"_s, 5, file.errorString()});
    const QString text = u"[Desktop Entry]\nType=Application\nName=Corvane\nExec="_s +
                         DesktopEntry::execProgram(launchablePath(program_)) +
                         u"\nX-GNOME-Autostart-enabled=true\n"_s;
    file.write(text.toUtf8());
    if (!file.commit())
        return std::unexpected(PlatformError{u"corvane.linux"_s, 5, file.errorString()});
    return {};
}

std::expected<void, PlatformError> LinuxLoginItem::unregisterItem() {
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        return std::unexpected(PlatformError{u"corvane.linux"_s, 5, file.errorString()});
    return {};
}

} // namespace corvane::linux_desktop
