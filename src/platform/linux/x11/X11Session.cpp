#include "platform/linux/x11/X11Session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/keysym.h>

#include <algorithm>

namespace corvane::linux_desktop {

namespace {

// Windows vanish between listing and reading; Xlib's default handler would end the process.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

struct X11Session::Impl {
    Display* display = nullptr;
    ::Window root = 0;

    Atom atom(const char* name) const { return XInternAtom(display, name, False); }

    // Reads a property of the given type and item size and hands its items to `read`; none
    // when the window lacks it or it has another type or size.
    template <class Read>
    auto property(::Window window, const char* name, Atom type, int itemBits, Read read) const
        -> std::optional<decltype(read(nullptr, 0ul))> {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, atom(name), 0, 1 << 16, False, type, &actualType,
                               &format, &count, &after, &data) != Success)
            return std::nullopt;
        std::optional<decltype(read(nullptr, 0ul))> out;
        if (data && format == itemBits && actualType == type)
            out = read(data, count);
        if (data)
            XFree(data);
        return out;
    }

    // A property as a list of 32-bit items (Xlib hands them out as longs).
    std::optional<QList<unsigned long>> cardinals(::Window window, const char* name,
                                                  Atom type) const {
        return property(window, name, type, 32, [](const unsigned char* data, unsigned long count) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            return QList<unsigned long>(items, items + count);
        });
    }

    // WM_NAME in any of the ICCCM text types older programs use (STRING, that is Latin-1;
    // COMPOUND_TEXT, as xterm sets it; UTF8_STRING), converted as Xlib converts text properties.
    std::optional<QString> legacyName(::Window window) const {
        XTextProperty property{};
        if (!XGetWMName(display, window, &property) || !property.value)
            return std::nullopt;
        std::optional<QString> name;
        char** list = nullptr;
        int count = 0;
        if (property.encoding == XA_STRING) {
            name = QString::fromLatin1(reinterpret_cast<const char*>(property.value),
                                       qsizetype(property.nitems));
        } else if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success &&
                   list && count > 0) {
            QString joined;
            for (int i = 0; i < count; ++i)
                joined += QString::fromUtf8(list[i]);
            name = joined;
        }
        if (list)
            XFreeStringList(list);
        XFree(property.value);
        return name;
    }

    std::optional<QString> text(::Window window, const char* name, Atom type) const {
        return property(window, name, type, 8, [type](const unsigned char* data, unsigned long count) {
            const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(count));
            return type == XA_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        });
    }
};

X11Session::X11Session() : impl_(std::make_unique<Impl>()) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    XSetErrorHandler(ignoreErrors);
    impl_->display = XOpenDisplay(nullptr);
    if (impl_->display)
        impl_->root = DefaultRootWindow(impl_->display);
}

X11Session::~X11Session() {
    if (impl_->display)
        XCloseDisplay(impl_->display);
}

bool X11Session::isConnected() const { return impl_->display != nullptr; }

std::optional<QList<X11Session::Window>> X11Session::windows() const {
    if (!impl_->display)
        return std::nullopt;
    auto stacking = impl_->cardinals(impl_->root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (!stacking)
        stacking = impl_->cardinals(impl_->root, "_NET_CLIENT_LIST", XA_WINDOW);
    if (!stacking)
        return std::nullopt;
    const Atom hidden = impl_->atom("_NET_WM_STATE_HIDDEN");
    QList<Window> list;
    // Bottom to top in the property; front to back here.
    for (auto it = stacking->crbegin(); it != stacking->crend(); ++it) {
        Window window;
        window.id = *it;
        window.pid = pid(*it).value_or(0);
        XWindowAttributes attributes;
        const bool viewable = XGetWindowAttributes(impl_->display, *it, &attributes) &&
                              attributes.map_state == IsViewable;
        const auto state = impl_->cardinals(*it, "_NET_WM_STATE", XA_ATOM);
        const bool isHidden = state && state->contains(hidden);
        window.onScreen = viewable && !isHidden;
        list.append(window);
    }
    return list;
}

std::optional<quint64> X11Session::activeWindow() const {
    if (!impl_->display)
        return std::nullopt;
    const auto active = impl_->cardinals(impl_->root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || active->isEmpty() || active->first() == 0)
        return std::nullopt;
    return active->first();
}

std::optional<QString> X11Session::title(quint64 window) const {
    if (!impl_->display)
        return std::nullopt;
    if (auto name = impl_->text(window, "_NET_WM_NAME", impl_->atom("UTF8_STRING")))
        return name;
    return impl_->legacyName(window);
}

std::optional<qint64> X11Session::pid(quint64 window) const {
    if (!impl_->display)
        return std::nullopt;
    // The server knows the process at the other end of the window's connection; a sandboxed
    // app (Flatpak) writes the pid it sees in its own namespace into _NET_WM_PID, which names
    // some other process here.
    XResClientIdSpec spec{};
    spec.client = window;
    spec.mask = XRES_CLIENT_ID_PID_MASK;
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(impl_->display, 1, &spec, &count, &ids) == Success) {
        pid_t owner = -1;
        for (long i = 0; i < count && owner <= 0; ++i) {
            if (ids[i].spec.mask & XRES_CLIENT_ID_PID_MASK)
                owner = XResGetClientPid(&ids[i]);
        }
        XResClientIdsDestroy(count, ids);
        if (owner > 0)
            return qint64(owner);
    }
    // A server without the extension, or a client from another machine: what the window says.
    const auto value = impl_->cardinals(window, "_NET_WM_PID", XA_CARDINAL);
    if (!value || value->isEmpty())
        return std::nullopt;
    return qint64(value->first());
}

bool X11Session::activate(quint64 window) const {
    if (!impl_->display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = impl_->atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager-like tool: the user asked for it
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(impl_->display, impl_->root, False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(impl_->display);
    return sent != 0;
}

std::optional<QString> X11Session::applicationID(quint64 window) const {
    if (!impl_->display)
        return std::nullopt;
    if (auto id = impl_->text(window, "_GTK_APPLICATION_ID", impl_->atom("UTF8_STRING")); id && !id->isEmpty())
        return id;
    // WM_CLASS: the instance name, then the class name, each ending in a NUL.
    XClassHint hint{};
    if (!XGetClassHint(impl_->display, window, &hint))
        return std::nullopt;
    std::optional<QString> id;
    if (hint.res_class && hint.res_class[0])
        id = QString::fromLocal8Bit(hint.res_class);
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return id;
}

std::optional<QString> X11Session::windowManagerName() const {
    if (!impl_->display)
        return std::nullopt;
    const auto check = impl_->cardinals(impl_->root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (!check || check->isEmpty() || check->first() == 0)
        return std::nullopt;
    return impl_->text(check->first(), "_NET_WM_NAME", impl_->atom("UTF8_STRING"));
}

bool X11Session::hasCompositor() const {
    if (!impl_->display)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(impl_->display));
    return XGetSelectionOwner(impl_->display, impl_->atom(name.constData())) != None;
}

bool X11Session::hasSystemTray() const {
    if (!impl_->display)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(impl_->display));
    return XGetSelectionOwner(impl_->display, impl_->atom(name.constData())) != None;
}

std::optional<bool> X11Session::layoutIsLatin() const {
    if (!impl_->display)
        return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(impl_->display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    constexpr KeyCode aKey = 38;  // evdev's A key + 8
    const KeySym symbol = XkbKeycodeToKeysym(impl_->display, aKey, state.group, 0);
    if (symbol == NoSymbol)
        return std::nullopt;
    return symbol >= XK_a && symbol <= XK_z;
}

} // namespace corvane::linux_desktop
