#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>

// The prompt's measures, fonts and colours, in one place. Sizes are device-independent
// pixels; the text styles follow the Mac's sizes so the card keeps its proportions.
namespace corvane::PromptStyle {

inline constexpr int cardWidth = 420;
inline constexpr int margin = 36;
// The width inside the card's padding. Every part of the card keeps to it: user text that is
// too long shortens rather than widening the card.
inline constexpr int contentWidth = cardWidth - 2 * 12;
inline constexpr qreal cardRadius = 20;
inline constexpr qreal rowRadius = 9;
inline constexpr qreal keyCapRadius = 5;

enum class TextStyle { body, callout, caption, caption2, title3 };

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
QFont keyCapFont();

// The colours come from the palette (the desktop's theme, dark and high-contrast ones among
// them), each text colour held to a contrast of at least minimumTextContrast against what it is
// drawn on: softened texts are softened only as far as that allows, and a selection colour that
// is too light (or dark) for its text is darkened (or lightened) until it is readable.
inline constexpr qreal minimumTextContrast = 4.5; // WCAG 2 AA for text of any size

QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
QColor quaternary(const QPalette& palette);
// The selected row's fill, and its texts.
QColor accent(const QPalette& palette);
QColor selectedText(const QPalette& palette);
QColor selectedSecondary(const QPalette& palette);
// The "Suggested" capsule's fill on a row, selected or not; its text is the row's.
QColor badgeFill(const QPalette& palette, bool selected);
// A key cap's fill on a row, selected or not; its text is the row's.
QColor keyCapFill(const QPalette& palette, bool selected);
QColor withAlpha(QColor color, qreal alpha);

// `color` as it shows laid over the opaque `background`, at its alpha.
QColor blended(const QColor& color, const QColor& background);
// The WCAG 2 contrast ratio (1 to 21) of `foreground`, blended over `background`, against it.
qreal contrast(const QColor& foreground, const QColor& background);

// Each text colour of the prompt with what it is drawn on, both as they show.
struct ColourPair {
    const char* what;
    QColor foreground;
    QColor background;
};
QList<ColourPair> colourPairs(const QPalette& palette);

} // namespace corvane::PromptStyle
