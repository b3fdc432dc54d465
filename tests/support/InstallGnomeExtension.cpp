// Installs Corvane's GNOME Shell extension for the user, as "Turn On…" does, before a test's
// Shell starts (a running Shell finds a new extension only at the next log-in):
// install_gnome_extension SHELL_MAJOR_VERSION.
#include "platform/linux/Xdg.h"
#include "platform/linux/wayland/GnomeShellWindows.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool isNumber = false;
    const int major = app.arguments().value(1).toInt(&isNumber);
    if (app.arguments().size() != 2 || !isNumber) {
        std::fprintf(stderr, "usage: install_gnome_extension SHELL_MAJOR_VERSION\n");
        return 2;
    }
    using namespace corvane::linux_desktop;
    return GnomeShellWindows::install(xdg::dataHome() + QStringLiteral("/gnome-shell/extensions"), major) ? 0 : 1;
}
