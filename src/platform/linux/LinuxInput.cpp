#include "platform/linux/LinuxInput.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>

#include <array>
#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

namespace corvane::linux_desktop {

namespace {

// Qt's connection to the X server; none on Wayland or offscreen.
xcb_connection_t* xcbConnection() {
    if (!qGuiApp)
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::optional<Qt::KeyboardModifiers> heldNow() {
    if (!qGuiApp)
        return std::nullopt;
    return QGuiApplication::queryKeyboardModifiers();
}

Modifiers flagsOf(std::optional<Qt::KeyboardModifiers> held) {
    Modifiers flags;
    if (!held)
        return flags;
    flags.setFlag(Modifier::shift, held->testFlag(Qt::ShiftModifier));
    flags.setFlag(Modifier::option, held->testFlag(Qt::AltModifier));
    flags.setFlag(Modifier::command, held->testFlag(Qt::ControlModifier));
    flags.setFlag(Modifier::super, held->testFlag(Qt::MetaModifier));
    return flags;
}

Screen toScreen(const QScreen* screen) {
    return Screen{QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

} // namespace

LinuxInput::~LinuxInput() {
    if (xcb_connection_t* connection = xcbConnection(); connection && askedQuery_)
        xcb_discard_reply(connection, *askedQuery_);
}

void LinuxInput::askModifierFlags() {
    xcb_connection_t* connection = xcbConnection();
    if (!connection) {
        // Qt speaks Wayland: only the compositor knows, where it tells.
        session_.askHeldModifiers();
        askedSession_ = true;
        return;
    }
    if (askedQuery_)
        xcb_discard_reply(connection, *askedQuery_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    askedQuery_ = xcb_query_pointer(connection, screen->root).sequence;
    xcb_flush(connection);
}

Modifiers LinuxInput::modifierFlags() const {
    if (std::exchange(askedSession_, false)) {
        if (const auto held = session_.heldModifiers())
            return flagsOf(held);
    }
    return flagsOf(askedQuery_ ? answerOfAskedQuery() : heldNow());
}

std::optional<Qt::KeyboardModifiers> LinuxInput::answerOfAskedQuery() const {
    const xcb_query_pointer_cookie_t cookie{*askedQuery_};
    askedQuery_.reset();
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return heldNow();
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection, cookie, nullptr);
    if (!reply)
        return heldNow();
    // The core protocol's masks, as Qt reads them on a standard keymap: Alt is Mod1, the Super
    // ("Windows") key Mod4.
    const quint16 mask = reply->mask;
    std::free(reply);
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, mask & XCB_MOD_MASK_SHIFT);
    held.setFlag(Qt::ControlModifier, mask & XCB_MOD_MASK_CONTROL);
    held.setFlag(Qt::AltModifier, mask & XCB_MOD_MASK_1);
    held.setFlag(Qt::MetaModifier, mask & XCB_MOD_MASK_4);
    return held;
}

QPointF LinuxInput::pointerLocation() const { return qGuiApp ? QPointF(QCursor::pos()) : QPointF(); }

QList<Screen> LinuxInput::screens() const {
    QList<Screen> list;
    if (!qGuiApp)
        return list;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        list.append(toScreen(primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            list.append(toScreen(screen));
    }
    return list;
}

std::optional<Screen> LinuxInput::mainScreen() const {
    if (!qGuiApp || !QGuiApplication::primaryScreen())
        return std::nullopt;
    return toScreen(QGuiApplication::primaryScreen());
}

bool LinuxInput::isLatin() const {
    if (!qGuiApp)
        return true;
    // The keyboard itself where the session can ask it; otherwise the input method.
    if (const auto latin = session_.layoutIsLatin())
        return *latin;
    if (!QGuiApplication::inputMethod())
        return true;
    const QLocale::Script script = QGuiApplication::inputMethod()->locale().script();
    return script == QLocale::LatinScript || script == QLocale::AnyScript;
}

std::optional<KeyPosition> LinuxInput::keyPositionOfCode(quint32 nativeScanCode) {
    // X key codes (evdev + 8) by place on the keyboard. Return, Escape and the arrows are left
    // to Qt's key, which follows the user's own key mapping.
    using P = KeyPosition;
    static constexpr std::array<std::pair<quint32, KeyPosition>, 36> table{{
        {10, P::digit1}, {11, P::digit2}, {12, P::digit3}, {13, P::digit4}, {14, P::digit5},
        {15, P::digit6}, {16, P::digit7}, {17, P::digit8}, {18, P::digit9}, {19, P::digit0},
        {24, P::q}, {25, P::w}, {26, P::e}, {27, P::r}, {28, P::t}, {29, P::y}, {30, P::u},
        {31, P::i}, {32, P::o}, {33, P::p},
        {38, P::a}, {39, P::s}, {40, P::d}, {41, P::f}, {42, P::g}, {43, P::h}, {44, P::j},
        {45, P::k}, {46, P::l},
        {52, P::z}, {53, P::x}, {54, P::c}, {55, P::v}, {56, P::b}, {57, P::n}, {58, P::m},
    }};
    for (const auto& [x, position] : table) {
        if (x == nativeScanCode)
            return position;
    }
    return std::nullopt;
}

} // namespace corvane::linux_desktop
