#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace corvane {

// Modifier key bits, the same values as on the Mac so that rules written for it hold. On Linux,
// Option is Alt and Command is Control.
namespace ModifierFlag {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
} // namespace ModifierFlag

// A display. Coordinates are Qt's global ones: pixels, origin top left, y downwards.
struct Screen {
    QRectF frame;
    // The frame less the menu bar, panels and the Dock.
    QRectF visibleFrame;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// What the keyboard and the pointer are doing right now.
class EventState {
public:
    virtual ~EventState() = default;

    // The modifier keys held at this moment (ModifierFlag bits); after askModifierFlags(), the
    // ones held when it was called.
    virtual quint64 modifierFlags() const = 0;
    // Asks for the modifier keys held now without waiting for the answer, so that a display
    // server's reply travels while other work runs; the next modifierFlags() collects it.
    virtual void askModifierFlags() {}
    virtual QPointF pointerLocation() const = 0;
    // Every display, the main one first.
    virtual QList<Screen> screens() const = 0;
    // The display with the keyboard focus; none without any display.
    virtual std::optional<Screen> mainScreen() const = 0;
};

} // namespace corvane
