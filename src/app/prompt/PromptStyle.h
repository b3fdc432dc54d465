#pragma once

#include <QColor>
#include <QFont>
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

QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
QColor quaternary(const QPalette& palette);
QColor accent(const QPalette& palette);
QColor withAlpha(QColor color, qreal alpha);

} // namespace corvane::PromptStyle
