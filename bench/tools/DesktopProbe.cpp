// The desktop side of the whole-process benchmark, on a bare X server (Xvfb):
//  - a system tray (the freedesktop tray protocol: the _NET_SYSTEM_TRAY_S<n> selection, docking by
//    XEMBED), so an application sees a desktop with a tray, as on a real one;
//  - a watch on top-level windows that prints, the moment a window gets the input focus,
//    "<wall-clock µs> active <window> <pid> <title>" ("mapped" when it is shown, "docked" for a
//    tray icon); under a window manager (openbox), which frames each window, the moment it names
//    a window in _NET_ACTIVE_WINDOW.
// It prints "ready" once it owns the tray and watches, and runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long nowUs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

Display* display = nullptr;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

long windowPid(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        XFree(data);
    return pid;
}

std::string windowTitle(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, atom("_NET_WM_NAME"), 0, 256, False,
                           atom("UTF8_STRING"), &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return title;
}

void report(const char* what, Window window, long long at = nowUs()) {
    std::printf("%lld %s %lu %ld %s\n", at, what, window, windowPid(window),
                windowTitle(window).c_str());
    std::fflush(stdout);
}

// Errors from windows that went away between an event and our request are expected here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

int main() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("can't open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);

    // The tray: an owner window for the selection and a strip the icons are embedded in.
    const Window tray = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Window strip = XCreateSimpleWindow(display, root, 0, 0, 240, 24, 0, 0, 0);
    // A panel's strip: no window manager frames it or gives it the focus.
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    XChangeWindowAttributes(display, strip, CWOverrideRedirect, &unmanaged);
    XMapWindow(display, strip);
    const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = atom(selectionName.c_str());
    XSetSelectionOwner(display, selection, tray, CurrentTime);
    if (XGetSelectionOwner(display, selection) != tray) {
        std::fputs("another tray owns the selection\n", stderr);
        return 1;
    }
    const long horizontal = 0;
    XChangeProperty(display, tray, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal), 1);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = atom("MANAGER");
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(tray);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);

    XSelectInput(display, root, SubstructureNotifyMask | PropertyChangeMask);
    const Atom activeWindow = atom("_NET_ACTIVE_WINDOW");
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    const Atom opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    const Atom xembed = atom("_XEMBED");
    int docked = 0;
    for (;;) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.window == tray &&
            event.xclient.message_type == opcode && event.xclient.data.l[1] == 0) {
            const Window icon = Window(event.xclient.data.l[2]);
            XReparentWindow(display, icon, strip, 24 * docked++, 0);
            XResizeWindow(display, icon, 24, 24);
            XEvent embedded{};
            embedded.xclient.type = ClientMessage;
            embedded.xclient.window = icon;
            embedded.xclient.message_type = xembed;
            embedded.xclient.format = 32;
            embedded.xclient.data.l[0] = CurrentTime;
            embedded.xclient.data.l[1] = 0; // XEMBED_EMBEDDED_NOTIFY
            embedded.xclient.data.l[3] = long(strip);
            XSendEvent(display, icon, False, NoEventMask, &embedded);
            XMapWindow(display, icon);
            XFlush(display);
            std::printf("%lld docked %lu\n", nowUs(), icon);
            std::fflush(stdout);
        } else if (event.type == MapNotify && event.xmap.event == root) {
            const Window window = event.xmap.window;
            report("mapped", window);
            XSelectInput(display, window, FocusChangeMask);
            // The focus may have come before we listened.
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == window)
                report("active", window);
        } else if (event.type == PropertyNotify && event.xproperty.window == root &&
                   event.xproperty.atom == activeWindow && event.xproperty.state == PropertyNewValue) {
            const long long at = nowUs();
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, root, activeWindow, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success &&
                data != nullptr && count == 1 && format == 32) {
                const Window window = *reinterpret_cast<Window*>(data);
                if (window != None)
                    report("active", window, at);
            }
            if (data != nullptr)
                XFree(data);
        } else if (event.type == FocusIn && event.xfocus.detail != NotifyInferior &&
                   event.xfocus.detail != NotifyPointer) {
            report("active", event.xfocus.window);
        }
    }
}
