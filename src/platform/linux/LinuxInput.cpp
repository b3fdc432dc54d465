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

quint64 flagsOf(std::optional<Qt::KeyboardModifiers> held) {
    quint64 flags = 0;
    if (!held)
        return flags;
    if (*held & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (*held & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (*held & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (*held & Qt::MetaModifier)
        flags |= ModifierFlag::control;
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
    if (!connection)
        return;
    if (askedQuery_)
        xcb_discard_reply(connection, *askedQuery_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    askedQuery_ = xcb_query_pointer(connection, screen->root).sequence;
    xcb_flush(connection);
}

quint64 LinuxInput::modifierFlags() const {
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

std::optional<quint16> LinuxInput::virtualKeyCode(quint32 nativeScanCode) const {
    // X key code → Mac key code, by physical position on the ANSI keyboard.
    static constexpr std::array<std::pair<quint32, quint16>, 36> table{{
        {10, 18}, {11, 19}, {12, 20}, {13, 21}, {14, 23}, {15, 22}, {16, 26}, {17, 28},
        {18, 25}, {19, 29},                                          // 1 … 9, 0
        {24, 12}, {25, 13}, {26, 14}, {27, 15}, {28, 17}, {29, 16}, {30, 32}, {31, 34},
        {32, 31}, {33, 35},                                          // q … p
        {38, 0},  {39, 1},  {40, 2},  {41, 3},  {42, 5},  {43, 4},  {44, 38}, {45, 40},
        {46, 37},                                                    // a … l
        {52, 6},  {53, 7},  {54, 8},  {55, 9},  {56, 11}, {57, 45}, {58, 46}, // z … m
    }};
    for (const auto& [x, mac] : table) {
        if (x == nativeScanCode)
            return mac;
    }
    return std::nullopt;
}

} // namespace corvane::linux_desktop
