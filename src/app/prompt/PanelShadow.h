#pragma once

#include <QImage>
#include <QPainterPath>

class QPainter;

namespace corvane {

// The card's drop shadow, drawn only outside the card's outline so the translucent card
// itself is not darkened.
class PanelShadow {
public:
    explicit PanelShadow(QPainterPath shape = {}) : shape_(std::move(shape)) {}
    void setShape(QPainterPath shape);
    // The blur is made once per shape and scale, not on every repaint (hovering repaints).
    void paint(QPainter& painter);

private:
    QPainterPath shape_;
    QImage blurred_;
    qreal scale_ = 0;
};

// The card's material: a blur of what lies behind where the window system composites
// translucent windows, else an opaque fill of the same shape.
class VisualEffectBackground {
public:
    static void paint(QPainter& painter, const QPainterPath& shape, const QPalette& palette,
                      bool translucent);
};

} // namespace corvane
