#include "app/settings/RuleTable.h"

#include "app/settings/RuleDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace corvane {

using RuleColumns::Kind;

RuleTable::RuleTable(QAbstractItemModel* model, QWidget* parent)
    : QTableView(parent), delegate_(new RuleDelegate(this)) {
    setModel(model);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Every row as high as a menu: the view then places any row without measuring the others.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RuleDelegate::menuHeight(this) + 4);
    for (int column = 0; column < model->columnCount(); ++column)
        horizontalHeader()->setSectionResizeMode(column, kind(column) == Kind::name ? QHeaderView::Stretch
                                                                                  : QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Menus open when asked for (a click, Return, Space, F2), never as the keyboard passes by.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrow keys move within the list.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(verticalHeader()->defaultSectionSize());
    setIconSize(QSize(18, 18));
    setFrameShape(QFrame::NoFrame);
    // As tall as its rows, up to `shownRows`: the box around it holds no empty space.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rows lie on the section's box, as its other controls do.
    viewport()->setAutoFillBackground(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (kind(index.column()) != Kind::name)
            work(index);
    });
    // The height follows the number of rules, up to `shownRows`.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RuleTable::keepPlace);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        restorePlace();
        updateGeometry();
    });
}

Kind RuleTable::kind(int column) const {
    return Kind(model()->headerData(column, Qt::Horizontal, RuleColumns::kindRole).toInt());
}

void RuleTable::fitProfileColumns(int textWidth, int maxWidth) {
    menuWidth_ = std::min(RuleDelegate::menuWidth(textWidth, this), maxWidth) + 4;
    labelWidth_ = std::min(textWidth + 12, maxWidth);
    const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
                           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    for (int column = 0; column < model()->columnCount(); ++column) {
        switch (kind(column)) {
        case Kind::privateMark: {
            // As wide as its tick box with its text (the same on every row).
            const QString text = model()->rowCount() > 0 ? model()->index(0, column).data().toString() : QString();
            setColumnWidth(column, checkWidth + fontMetrics().horizontalAdvance(text) + 16);
            break;
        }
        case Kind::forget:
            setColumnWidth(column, verticalHeader()->defaultSectionSize() + 2);
            break;
        case Kind::profileMenu:
        case Kind::profileLabel:
        case Kind::name:
            break;
        }
    }
    applyProfileWidth();
}

void RuleTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    applyProfileWidth();
}

void RuleTable::applyProfileWidth() {
    // A site or an app is read by its ends: it keeps at least a third of the row.
    int others = 0;
    for (int column = 0; column < model()->columnCount(); ++column)
        if (kind(column) == Kind::privateMark || kind(column) == Kind::forget)
            others += columnWidth(column);
    const int room = std::max(0, viewport()->width() - others - viewport()->width() / 3);
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (kind(column) == Kind::profileMenu)
            setColumnWidth(column, std::min(menuWidth_, room));
        else if (kind(column) == Kind::profileLabel)
            setColumnWidth(column, std::min(labelWidth_, room));
    }
}

void RuleTable::openMenu(const QModelIndex& index) {
    if (!index.isValid() || kind(index.column()) != Kind::profileMenu)
        return;
    setCurrentIndex(index);
    delegate_->dropDownNextMenu();
    edit(index);
}

void RuleTable::work(const QModelIndex& index) {
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    switch (kind(index.column())) {
    case Kind::profileMenu:
        openMenu(index);
        break;
    case Kind::privateMark:
        model()->setData(index, index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
        break;
    case Kind::forget:
        model()->removeRow(index.row());
        break;
    case Kind::name:
    case Kind::profileLabel:
        break;
    }
}

void RuleTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (current.isValid() && plain && state() != QAbstractItemView::EditingState) {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            model()->removeRow(current.row());
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_F2:
            if (kind(current.column()) != Kind::name && kind(current.column()) != Kind::profileLabel) {
                work(current);
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

QSize RuleTable::sizeHint() const {
    const int rows = std::clamp(model()->rowCount(), 1, shownRows);
    return {QTableView::sizeHint().width(), rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth()};
}

QSize RuleTable::minimumSizeHint() const {
    return {QTableView::minimumSizeHint().width(), sizeHint().height()};
}

void RuleTable::keepPlace() {
    // Emptied while hidden: the place kept before still holds.
    if (model()->rowCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    currentKey_ = current.isValid() ? current.data(RuleColumns::keyRole).toString() : QString();
    currentColumn_ = current.isValid() ? current.column() : 0;
    const QModelIndex top = indexAt(QPoint(0, 0));
    topKey_ = top.isValid() ? top.data(RuleColumns::keyRole).toString() : QString();
}

void RuleTable::restorePlace() {
    if ((currentKey_.isEmpty() && topKey_.isEmpty()) || model()->rowCount() == 0)
        return;
    int currentRow = -1;
    int topRow = -1;
    for (int row = 0; row < model()->rowCount() && (currentRow < 0 || topRow < 0); ++row) {
        const QString key = model()->index(row, 0).data(RuleColumns::keyRole).toString();
        if (key == currentKey_)
            currentRow = row;
        if (key == topKey_)
            topRow = row;
    }
    if (topRow >= 0)
        scrollTo(model()->index(topRow, 0), QAbstractItemView::PositionAtTop);
    if (currentRow >= 0)
        setCurrentIndex(model()->index(currentRow, currentColumn_));
    currentKey_.clear();
    topKey_.clear();
}

} // namespace corvane
