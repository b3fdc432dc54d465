// A keyboard for a desktop session whose compositor offers clients no virtual-keyboard
// protocol: virtual_keyboard kwin|mutter. It presses and releases each key whose evdev number
// comes on standard input, one a line (28 is Return; "+56" holds Left Alt down, "-56" lets it
// go), and stays plugged in until standard input
// ends, as a real keyboard stays: a session's only keyboard going away takes the focus with it.
//   kwin:   KWin's fake input, on $WAYLAND_DISPLAY (KWin offers it only to clients it trusts).
//   mutter: a remote desktop session of Mutter's, on the session bus (GNOME Shell).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QThread>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>

namespace {

// A key held this long reads as a tap, not as a key held down.
constexpr unsigned long pressMs = 40;

int fail(const char* message) {
    std::fprintf(stderr, "virtual_keyboard: %s\n", message);
    return 1;
}

// Presses each key read from standard input with `press`, which says whether it got through.
// "+N" only presses key N (a modifier held), "-N" only releases it.
int typeFromInput(const std::function<bool(unsigned code, bool pressed)>& press) {
    std::string line;
    while (std::getline(std::cin, line)) {
        QString text = QString::fromStdString(line).trimmed();
        const QChar only = text.startsWith(u'+') || text.startsWith(u'-') ? text.at(0) : QChar();
        if (!only.isNull())
            text.remove(0, 1);
        bool isNumber = false;
        const unsigned code = text.toUInt(&isNumber);
        if (!isNumber)
            return fail("a line is no key number");
        if (!only.isNull()) {
            if (!press(code, only == u'+'))
                return fail("the key did not get through");
            continue;
        }
        const bool down = press(code, true);
        QThread::msleep(pressMs);
        if (!press(code, false) || !down)
            return fail("the key did not get through");
    }
    return 0;
}

int kwinKeyboard() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return fail("no Wayland display");
    org_kde_kwin_fake_input* input = nullptr;
    const wl_registry_listener listener{
        .global =
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
                if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
                    *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
                        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
            },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &input);
    wl_display_roundtrip(display);
    int result = 0;
    if (input) {
        org_kde_kwin_fake_input_authenticate(input, "virtual_keyboard", "a test types into the windows it checks");
        result = typeFromInput([&](unsigned code, bool pressed) {
            org_kde_kwin_fake_input_keyboard_key(input, code,
                                                 pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            return wl_display_roundtrip(display) >= 0;
        });
        org_kde_kwin_fake_input_destroy(input);
    } else {
        result = fail("the compositor offers no fake input to this program");
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return result;
}

int mutterKeyboard() {
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface remoteDesktop(service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service, bus);
    const QDBusReply<QDBusObjectPath> created = remoteDesktop.call(QStringLiteral("CreateSession"));
    if (!created.isValid())
        return fail(qPrintable(created.error().message()));
    // The session lasts while this connection does: Mutter ends it when its creator leaves.
    QDBusInterface session(service, created.value().path(), service + QStringLiteral(".Session"), bus);
    const auto call = [&](const QString& method, const QVariantList& arguments = {}) {
        const QDBusMessage reply = session.callWithArgumentList(QDBus::Block, method, arguments);
        if (reply.type() == QDBusMessage::ErrorMessage)
            std::fprintf(stderr, "virtual_keyboard: %s: %s\n", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    if (!call(QStringLiteral("Start")))
        return 1;
    const auto press = [&](unsigned code, bool pressed) {
        return call(QStringLiteral("NotifyKeyboardKeycode"), {code, pressed});
    };
    // Mutter gives the seat its keyboard only with the first key: a window entered then would
    // be told that key is already down. Shift, tapped now, plugs the keyboard in first.
    constexpr unsigned leftShift = 42;
    if (!press(leftShift, true) || !press(leftShift, false))
        return 1;
    const int result = typeFromInput(press);
    call(QStringLiteral("Stop"));
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString kind = app.arguments().value(1);
    if (app.arguments().size() == 2 && kind == QStringLiteral("kwin"))
        return kwinKeyboard();
    if (app.arguments().size() == 2 && kind == QStringLiteral("mutter"))
        return mutterKeyboard();
    return fail("usage: virtual_keyboard kwin|mutter, key numbers on standard input");
}
