/*
 * Builds the prompt's fonts from the application font and its colours from the palette passed in,
 * so both follow the desktop's settings while the pixel sizes stay fixed.
 */
#include "app/prompt/PromptStyle.h"

#include <QApplication>

namespace corvane::PromptStyle {

QFont font(TextStyle style, QFont::Weight weight) {
    QFont f = QApplication::font();
    switch (style) {
    case TextStyle::body:
        f.setPixelSize(13);
        break;
    case TextStyle::callout:
        f.setPixelSize(12);
        break;
    case TextStyle::caption:
        f.setPixelSize(10);
        break;
    case TextStyle::caption2:
        f.setPixelSize(10);
        break;
    case TextStyle::title3:
        f.setPixelSize(15);
        break;
    }
    f.setWeight(weight);
    return f;
}

QFont keyCapFont() {
    QFont f = QApplication::font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

QColor withAlpha(QColor color, qreal alpha) {
    // Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.55
    // gives 0.275.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor primary(const QPalette& palette) { return palette.color(QPalette::WindowText); }
QColor secondary(const QPalette& palette) { return withAlpha(primary(palette), 0.55); }
QColor tertiary(const QPalette& palette) { return withAlpha(primary(palette), 0.26); }
QColor quaternary(const QPalette& palette) { return withAlpha(primary(palette), 0.10); }
// The Active group is named outright, so the accent does not change when the window loses the
// focus.
QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

} // namespace corvane::PromptStyle
