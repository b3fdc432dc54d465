#include "app/prompt/PromptAccessibility.h"

#include "app/prompt/ProfileRow.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

class RowInterface final : public QAccessibleWidget {
public:
    explicit RowInterface(ProfileRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override {
        const auto* row = static_cast<const ProfileRow*>(widget());
        switch (kind) {
        case QAccessible::Name:
            return row->accessibleText();
        case QAccessible::Description:
            return row->accessibleDetail();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* row = static_cast<const ProfileRow*>(widget());
        state.selectable = true;
        state.selected = row->isSelected();
        state.focusable = true;
        state.focused = row->isSelected() && row->isActiveWindow();
        return state;
    }
};

QAccessibleInterface* promptInterface(const QString&, QObject* object) {
    if (auto* row = qobject_cast<ProfileRow*>(object))
        return new RowInterface(row);
    if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->objectName() == u"profileList"_s)
        return new QAccessibleWidget(widget, QAccessible::List, u"Profiles"_s);
    return nullptr;
}

} // namespace

void installPromptAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(promptInterface); });
}

void announceSelection(QWidget* row) {
    if (!row || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QAccessible::State selected;
    selected.selected = true;
    selected.focused = true;
    QAccessibleStateChangeEvent change(row, selected);
    QAccessible::updateAccessibility(&change);
}

} // namespace corvane
