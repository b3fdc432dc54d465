#include "platform/linux/DisplaySession.h"

#include "platform/linux/wayland/WaylandDisplaySession.h"
#include "platform/linux/x11/X11DisplaySession.h"

#include <QProcessEnvironment>

namespace corvane::linux_desktop {

std::unique_ptr<DisplaySession> DisplaySession::open() {
    if (auto wayland = WaylandDisplaySession::connect(QProcessEnvironment::systemEnvironment()))
        return wayland;
    if (auto x11 = X11DisplaySession::connect())
        return x11;
    return std::make_unique<TitlelessSession>();
}

// Wayland compositors and the off-screen platform always composite.
bool TitlelessSession::windowsCanBeTranslucent() const { return true; }

} // namespace corvane::linux_desktop
