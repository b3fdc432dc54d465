#include "app/settings/RuleDelegate.h"

#include "app/prompt/LiteralText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <functional>

namespace corvane {

using RuleColumns::Kind;

namespace {

// A rule's menu while it is open. It tells when its list closes, so that a list closed without
// a choice (Escape, a click elsewhere) closes the menu too: it was opened for that one choice.
class ProfileMenu final : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override {
        QComboBox::showPopup();
        // Qt 6.8 closes the list on Escape without going through hidePopup(): its window's
        // hiding is what tells.
        if (QWidget* list = view()->window(); list != this && !watchingList_) {
            list->installEventFilter(this);
            watchingList_ = true;
        }
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (onListClosed)
            onListClosed();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == view()->window() && onListClosed)
            onListClosed();
        return QComboBox::eventFilter(watched, event);
    }

    std::function<void()> onListClosed;
    bool closed = false; // by the view, or by a choice: nothing more to tell it

private:
    bool watchingList_ = false;
};

QStyle* styleOf(const QWidget* widget) {
    return widget ? widget->style() : QApplication::style();
}

QStyleOptionComboBox menuOption(const QWidget* widget) {
    QStyleOptionComboBox box;
    if (widget) {
        box.fontMetrics = widget->fontMetrics();
        box.palette = widget->palette();
        box.direction = widget->layoutDirection();
    }
    box.state = QStyle::State_Enabled;
    box.editable = false;
    box.frame = true;
    box.subControls = QStyle::SC_All;
    return box;
}

} // namespace

Kind RuleDelegate::kindOf(const QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    return model ? Kind(model->headerData(index.column(), Qt::Horizontal, RuleColumns::kindRole).toInt()) : Kind::name;
}

int RuleDelegate::menuHeight(const QWidget* widget) {
    const QStyleOptionComboBox box = menuOption(widget);
    return styleOf(widget)->sizeFromContents(QStyle::CT_ComboBox, &box, QSize(40, box.fontMetrics.height()), widget).height();
}

int RuleDelegate::menuWidth(int textWidth, const QWidget* widget) {
    const QStyleOptionComboBox box = menuOption(widget);
    return styleOf(widget)
        ->sizeFromContents(QStyle::CT_ComboBox, &box, QSize(textWidth, box.fontMetrics.height()), widget)
        .width();
}

QRect RuleDelegate::menuRect(const QRect& cell, const QWidget* widget) {
    const int height = std::min(menuHeight(widget), cell.height());
    return {cell.left() + 2, cell.top() + (cell.height() - height) / 2, cell.width() - 4, height};
}

void RuleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant elide = index.model()->headerData(index.column(), Qt::Horizontal, RuleColumns::elideRole);
    if (kindOf(index) == Kind::name && elide.isValid())
        option->textElideMode = Qt::TextElideMode(elide.toInt());
    if (kindOf(index) == Kind::profileLabel) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            QColor color = option->palette.color(group, QPalette::Text);
            color.setAlphaF(0.55f);
            option->palette.setColor(group, QPalette::Text, color);
        }
    }
}

void RuleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    switch (kindOf(index)) {
    case Kind::profileMenu:
        paintMenu(painter, option, index);
        return;
    case Kind::forget:
        paintForget(painter, option, index);
        return;
    default:
        QStyledItemDelegate::paint(painter, option, index);
    }
}

void RuleDelegate::paintMenu(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    QStyle* style = styleOf(widget);
    // The row's background (its selection) behind the menu.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    QStyleOptionComboBox box = menuOption(widget);
    box.rect = menuRect(option.rect, widget);
    box.palette = option.palette;
    box.state = option.state & (QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus |
                                QStyle::State_KeyboardFocusChange);
    if ((option.state & QStyle::State_MouseOver) && widget &&
        box.rect.contains(widget->mapFromGlobal(QCursor::pos())))
        box.state |= QStyle::State_MouseOver;
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, widget);
    const QRect field = style->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, widget);
    box.currentText = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, field.width());
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, widget);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = box.rect;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

void RuleDelegate::paintForget(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    QStyle* style = styleOf(widget);
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    QStyleOptionToolButton button;
    button.icon = cell.icon;
    button.text = cell.text;
    cell.icon = QIcon();
    cell.text.clear();
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    // A borderless tool button, raised under the pointer.
    const int side = std::min(option.rect.height() - 4, option.rect.width() - 4);
    button.rect = QRect(0, 0, side, side);
    button.rect.moveCenter(option.rect.center());
    button.palette = option.palette;
    button.font = option.font;
    button.fontMetrics = option.fontMetrics;
    button.iconSize = QSize(16, 16);
    button.toolButtonStyle = button.icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly;
    button.subControls = QStyle::SC_ToolButton;
    button.state = (option.state & (QStyle::State_Enabled | QStyle::State_Active)) | QStyle::State_AutoRaise;
    if ((option.state & QStyle::State_MouseOver) && widget &&
        button.rect.contains(widget->mapFromGlobal(QCursor::pos())))
        button.state |= QStyle::State_MouseOver | QStyle::State_Raised;
    style->drawComplexControl(QStyle::CC_ToolButton, &button, painter, widget);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = button.rect;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QWidget* RuleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (kindOf(index) != Kind::profileMenu)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* menu = new ProfileMenu(parent);
    auto* self = const_cast<RuleDelegate*>(this);
    connect(menu, &QComboBox::activated, self, [self, menu](int chosen) {
        if (menu->closed)
            return;
        menu->closed = true;
        menu->setCurrentIndex(chosen);
        Q_EMIT self->commitData(menu);
        Q_EMIT self->closeEditor(menu);
    });
    // After the list has gone: a choice made in it is told (activated) only once it has.
    menu->onListClosed = [self, menu] {
        QTimer::singleShot(0, menu, [self, menu] {
            if (menu->closed)
                return;
            menu->closed = true;
            Q_EMIT self->closeEditor(menu, QAbstractItemDelegate::RevertModelCache);
        });
    };
    if (dropDown_) {
        dropDown_ = false;
        QTimer::singleShot(0, menu, &QComboBox::showPopup);
    }
    return menu;
}

void RuleDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (auto* menu = dynamic_cast<ProfileMenu*>(editor))
        menu->closed = true;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void RuleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* menu = dynamic_cast<ProfileMenu*>(editor);
    if (!menu)
        return QStyledItemDelegate::setEditorData(editor, index);
    // The profiles as they are now: they may have changed while the menu is open.
    menu->clear();
    for (const RuleColumns::ProfileChoice& choice :
         index.data(RuleColumns::choicesRole).value<QList<RuleColumns::ProfileChoice>>())
        menu->addItem(choice.label, choice.profileID);
    menu->setCurrentIndex(menu->findData(index.data(Qt::EditRole)));
    menu->setToolTip(LiteralText::forToolTip(menu->currentText()));
}

void RuleDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* menu = dynamic_cast<ProfileMenu*>(editor);
    if (!menu)
        return QStyledItemDelegate::setModelData(editor, model, index);
    if (menu->currentIndex() >= 0)
        model->setData(index, menu->currentData(), Qt::EditRole);
}

void RuleDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    if (kindOf(index) == Kind::profileMenu)
        editor->setGeometry(menuRect(option.rect, option.widget));
    else
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool RuleDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    // RuleTable works a tick box on a click anywhere in its cell, as a check box with its label;
    // ticking it here too (on its square) would take the click back.
    if (kindOf(index) == Kind::privateMark)
        return false;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RuleDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || kindOf(index) != Kind::name)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A name shows whole as its tool tip only where it is cut.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    QStyle* style = styleOf(view);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QString name = index.data().toString();
    if (cell.fontMetrics.elidedText(name, cell.textElideMode, text.width() - 2 * margin) != name)
        QToolTip::showText(event->globalPos(), LiteralText::forToolTip(name), view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

} // namespace corvane
