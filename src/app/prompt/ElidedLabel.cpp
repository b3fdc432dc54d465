/*
 * Draws one line of text cut to the widget's current width. shownText() works out the cut afresh
 * from the font and the width each time, for painting and for the tool tip, so the two agree.
 * setText() and resizeEvent() both set the tool tip again.
 */
#include "app/prompt/ElidedLabel.h"

#include "app/prompt/LiteralText.h"

#include <QPainter>

namespace corvane {

ElidedLabel::ElidedLabel(QString text, const QFont& font, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), mode_(mode) {
    setFont(font);
    // Ignored lets the layout give any width, so a long text cannot push its parent wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    setToolTip(shownText() == text_ ? QString() : LiteralText::forToolTip(text_));
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent*) {
    setToolTip(shownText() == text_ ? QString() : LiteralText::forToolTip(text_));
}

} // namespace corvane
