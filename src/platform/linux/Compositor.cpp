#include "Compositor.h"

#include <QGuiApplication>
#include <QByteArray>

#include <X11/Xlib.h>

namespace corvane {

bool windowsCanBeTranslucent() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true; // Wayland and the off-screen platform always composite
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

} // namespace corvane
