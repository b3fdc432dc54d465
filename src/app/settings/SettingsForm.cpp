#include "app/settings/SettingsForm.h"

#include <QApplication>
#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane::SettingsForm {

namespace {

QFont captionFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// User text and explanations alike show as written: none of them is markup.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(captionFont(label));
    return label;
}

} // namespace

QSize pageSize() {
    constexpr qreal designLineHeight = 20; // an 11 pt sans serif's line, GNOME's default size
    const qreal ratio = std::max<qreal>(1.0, QFontMetricsF(QApplication::font()).height() / designLineHeight);
    QSize size = (QSizeF(basePageSize) * ratio).toSize();
    // The pages scroll: beyond the screen, they keep within it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() - QSize(64, 128)).expandedTo(basePageSize);
    return size;
}

QVBoxLayout* makeScrollingPage(QWidget* page) {
    page->resize(pageSize());
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(u"scrollArea"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);
    scroll->setWidget(content);
    return column;
}

QGroupBox* section(QWidget* parent) {
    auto* box = new QGroupBox(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    return box;
}

QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = wrappedLabel(text, parent);
    dim(label);
    return label;
}

QLabel* problem(const QString& text, QWidget* parent) {
    QLabel* label = wrappedLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(problemRgb));
    label->setPalette(palette);
    return label;
}

void dim(QWidget* widget) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor color = palette.color(group, QPalette::WindowText);
        color.setAlphaF(0.55f);
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
    }
    widget->setPalette(palette);
}

void replace(QBoxLayout* layout, QWidget*& current, QWidget* next) {
    QString focused;
    if (const QWidget* focus = QApplication::focusWidget(); focus && current->isAncestorOf(focus))
        focused = focus->objectName();
    delete layout->replaceWidget(current, next);
    next->show();
    if (!focused.isEmpty()) {
        if (QWidget* again = next->findChild<QWidget*>(focused))
            again->setFocus();
    }
    // Out of the tree at once, so nothing finds the old rows; deleted later, as one of them
    // may be in the middle of sending the signal that led here.
    current->hide();
    current->setParent(nullptr);
    current->deleteLater();
    current = next;
}

QVariant forgetCell(int role) {
    const QIcon icon = QIcon::fromTheme(u"list-remove"_s);
    switch (role) {
    case Qt::DecorationRole:
        return icon.isNull() ? QVariant() : QVariant(icon);
    // Without an icon theme the cell still says what it does.
    case Qt::DisplayRole:
        return icon.isNull() ? QVariant(u"−"_s) : QVariant();
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return u"Forget"_s;
    }
    return {};
}

} // namespace corvane::SettingsForm
