#pragma once

#include "app/settings/RuleColumns.h"

#include <QTableView>

namespace corvane {

class RuleDelegate;

// A list of rules in the Rules tab: a row per rule, as many rows on screen as fit and the rest
// a scroll away, drawn by RuleDelegate. Tab passes through it as through one control; the arrow
// keys move among the rules and their cells; Return, Space or F2 work the cell (opens the
// profile's menu, ticks Private, forgets), Delete or Backspace forgets the rule; a click works
// the cell as well.
class RuleTable final : public QTableView {
    Q_OBJECT
public:
    // Rows shown at most before the list scrolls.
    static constexpr int shownRows = 6;

    explicit RuleTable(QAbstractItemModel* model, QWidget* parent = nullptr);

    // The columns a profile is shown in hold a text `textWidth` wide, up to `maxWidth`; the name
    // takes what is left.
    void fitProfileColumns(int textWidth, int maxWidth);
    // Opens the profile's menu of the rule at `index`, its list dropped down.
    void openMenu(const QModelIndex& index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RuleColumns::Kind kind(int column) const;
    void work(const QModelIndex& index);
    // The rule of the current cell, and of the top row, kept while the list is made anew.
    void keepPlace();
    void restorePlace();

    // Gives the profile columns their widths, leaving the name enough to be read.
    void applyProfileWidth();

    RuleDelegate* delegate_;
    // As the profiles' labels want them.
    int menuWidth_ = 0;
    int labelWidth_ = 0;
    QString currentKey_;
    int currentColumn_ = 0;
    QString topKey_;
};

} // namespace corvane
