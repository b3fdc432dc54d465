#pragma once

#include "app/settings/RuleColumns.h"

#include <QStyledItemDelegate>

namespace corvane {

// Draws the cells of the Rules tab's lists as the controls they stand for (a profile's menu, a
// tick box, a "−"), and opens a real menu on a rule's profile only while it is being changed:
// one editor at a time, however long the list.
class RuleDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The next menu opened drops its list down at once, as a click on a menu does.
    void dropDownNextMenu() { dropDown_ = true; }

    // Where a profile's menu sits in its cell, drawn or opened.
    static QRect menuRect(const QRect& cell, const QWidget* widget);
    // The height of a menu, and so of a row.
    static int menuHeight(const QWidget* widget);
    // The width a menu needs to show a text `textWidth` wide.
    static int menuWidth(int textWidth, const QWidget* widget);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    static RuleColumns::Kind kindOf(const QModelIndex& index);
    void paintMenu(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintForget(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    mutable bool dropDown_ = false;
};

} // namespace corvane
