#include "app/prompt/PromptStyle.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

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

namespace {

qreal linear(qreal channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

qreal luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor card(const QPalette& palette) {
    QColor window = palette.color(QPalette::Window);
    window.setAlpha(255);
    return window;
}

// `color` at `alpha`, or at as little more as it takes to be readable over `background`.
QColor softened(const QColor& color, qreal alpha, const QColor& background) {
    for (; alpha < 1.0; alpha += 0.05) {
        const QColor soft = withAlpha(color, alpha);
        if (contrast(soft, background) >= minimumTextContrast)
            return soft;
    }
    return color;
}

} // namespace

QColor blended(const QColor& color, const QColor& background) {
    const qreal a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

qreal contrast(const QColor& foreground, const QColor& background) {
    const qreal front = luminance(blended(foreground, background));
    const qreal back = luminance(background);
    return (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05);
}

QColor primary(const QPalette& palette) { return palette.color(QPalette::WindowText); }
QColor secondary(const QPalette& palette) { return softened(primary(palette), 0.55, card(palette)); }
QColor tertiary(const QPalette& palette) { return withAlpha(primary(palette), 0.26); }
QColor quaternary(const QPalette& palette) { return withAlpha(primary(palette), 0.10); }

namespace {

QColor readableAccent(const QPalette& palette) {
    QColor fill = palette.color(QPalette::Active, QPalette::Highlight);
    fill.setAlpha(255);
    const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
    // Darker under light text, lighter under dark text, keeping the hue.
    const bool darken = luminance(text) > 0.5;
    for (int step = 0; step < 40 && contrast(text, fill) < minimumTextContrast; ++step) {
        float hue = 0, saturation = 0, lightness = 0;
        fill.getHslF(&hue, &saturation, &lightness);
        lightness = std::clamp(lightness + (darken ? -0.025f : 0.025f), 0.0f, 1.0f);
        fill = QColor::fromHslF(hue, saturation, lightness);
    }
    return fill;
}

} // namespace

QColor accent(const QPalette& palette) {
    // Asked by every row at every paint, of the one palette the card has: found once for it.
    static thread_local qint64 palettesKey = -1;
    static thread_local QColor found;
    if (palette.cacheKey() != palettesKey) {
        found = readableAccent(palette);
        palettesKey = palette.cacheKey();
    }
    return found;
}

QColor selectedText(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::HighlightedText); }

QColor selectedSecondary(const QPalette& palette) { return softened(selectedText(palette), 0.85, accent(palette)); }

namespace {

// On the selected row a shape is set off by a shade away from its text (darker under light
// text), which leaves the text as readable as on the row; elsewhere by `tint`, made fainter
// where it would leave the text too faint.
QColor fillUnder(const QPalette& palette, bool selected, QColor tint) {
    if (selected)
        return withAlpha(luminance(selectedText(palette)) > 0.5 ? QColor(Qt::black) : QColor(Qt::white), 0.2);
    while (tint.alphaF() > 0.05f && contrast(primary(palette), blended(tint, card(palette))) < minimumTextContrast)
        tint = withAlpha(tint, 0.75);
    return tint;
}

} // namespace

QColor badgeFill(const QPalette& palette, bool selected) {
    return fillUnder(palette, selected, withAlpha(accent(palette), 0.2));
}

QColor keyCapFill(const QPalette& palette, bool selected) {
    return fillUnder(palette, selected, quaternary(palette));
}

QList<ColourPair> colourPairs(const QPalette& palette) {
    const QColor window = card(palette);
    const QColor selected = accent(palette);
    const QColor keyCap = blended(keyCapFill(palette, false), window);
    const QColor selectedKeyCap = blended(keyCapFill(palette, true), selected);
    return {
        {"text", primary(palette), window},
        {"softened text", secondary(palette), window},
        {"key", primary(palette), keyCap},
        {"\"Suggested\"", primary(palette), blended(badgeFill(palette, false), window)},
        {"selected row's text", selectedText(palette), selected},
        {"selected row's softened text", selectedSecondary(palette), selected},
        {"selected row's key", selectedText(palette), selectedKeyCap},
        {"selected row's \"Suggested\"", selectedText(palette), blended(badgeFill(palette, true), selected)},
    };
}

} // namespace corvane::PromptStyle
