#include "app/prompt/ElidedCheckBox.h"

#include "app/prompt/LiteralText.h"

#include <QStyle>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace corvane {

ElidedCheckBox::ElidedCheckBox(QString before, QString part, QString after, Qt::TextElideMode mode,
                               QWidget* parent)
    : QCheckBox(parent), before_(std::move(before)), part_(std::move(part)),
      after_(std::move(after)), mode_(mode) {
    setText(LiteralText::forButton(fullText()));
    setAccessibleName(fullText());
}

QSize ElidedCheckBox::sizeFor(const QString& text) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize contents(fontMetrics().horizontalAdvance(text), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, contents, this);
}

QSize ElidedCheckBox::sizeHint() const { return sizeFor(fullText()); }

QSize ElidedCheckBox::minimumSizeHint() const { return sizeFor({}); }

QString ElidedCheckBox::elided(int room) const {
    const QFontMetrics metrics = fontMetrics();
    const QString full = fullText();
    if (metrics.horizontalAdvance(full) <= room)
        return full;
    // Shorten the part alone while a few of its characters still show; else the whole line.
    const int partRoom = room - metrics.horizontalAdvance(before_ + after_);
    if (partRoom >= metrics.horizontalAdvance(u"mmmm…"_s))
        return before_ + metrics.elidedText(part_, mode_, partRoom) + after_;
    return metrics.elidedText(full, Qt::ElideRight, room);
}

void ElidedCheckBox::resizeEvent(QResizeEvent* event) {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
    const QString shown = elided(room);
    setText(LiteralText::forButton(shown));
    setToolTip(shown == fullText() ? QString() : LiteralText::forToolTip(fullText()));
    QCheckBox::resizeEvent(event);
}

} // namespace corvane
