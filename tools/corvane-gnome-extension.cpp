// Writes Corvane's GNOME Shell extension, in the form a Shell of the given major version loads,
// into an extensions folder: the package's (at build time), or a test user's before its Shell
// starts, as "Turn On…" does (a running Shell finds a new extension only at the next log-in).
// corvane-gnome-extension EXTENSIONS_FOLDER SHELL_MAJOR_VERSION
#include "platform/linux/wayland/GnomeShellWindows.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool isNumber = false;
    const int major = app.arguments().value(2).toInt(&isNumber);
    if (app.arguments().size() != 3 || !isNumber || app.arguments().at(1).isEmpty()) {
        std::fprintf(stderr, "usage: corvane-gnome-extension EXTENSIONS_FOLDER SHELL_MAJOR_VERSION\n");
        return 2;
    }
    return corvane::linux_desktop::GnomeShellWindows::install(app.arguments().at(1), major) ? 0 : 1;
}
