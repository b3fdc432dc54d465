#include "app/prompt/KeyCap.h"

#include "app/prompt/PromptStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

KeyCap::KeyCap(QString key, QWidget* parent) : QWidget(parent), key_(std::move(key)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeyCap::sizeFor(const QString& key) {
    const QFontMetrics metrics(PromptStyle::keyCapFont());
    const int width = metrics.horizontalAdvance(key) + 2 * 5;
    // At least 20 each way: a letter 7 wide gives 17 with its padding and so 20, while a text 30
    // wide gives 40.
    return {std::max(20, width), std::max(20, metrics.height())};
}

QSize KeyCap::sizeHint() const { return sizeFor(key_); }

void KeyCap::paint(QPainter& painter, const QRectF& rect, const QString& key,
                   const QColor& foreground, const QPalette& palette, bool onSelection) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, PromptStyle::keyCapRadius, PromptStyle::keyCapRadius);
    painter.fillPath(shape, PromptStyle::keyCapFill(palette, onSelection));
    // The border runs along the inside of the shape.
    painter.setPen(QPen(PromptStyle::tertiary(palette), 0.5));
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), PromptStyle::keyCapRadius - 0.25,
                            PromptStyle::keyCapRadius - 0.25);
    painter.setFont(PromptStyle::keyCapFont());
    painter.setPen(foreground);
    painter.drawText(rect, Qt::AlignCenter, key);
    painter.restore();
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor foreground = palette().color(foregroundRole());
    paint(painter, QRectF(rect()), key_, foreground, palette());
}

} // namespace corvane
