#pragma once

#include "platform/Keys.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace corvane {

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

    // The modifier keys held at this moment; after askModifierFlags(), the ones held when it
    // was called.
    virtual Modifiers modifierFlags() const = 0;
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
