#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// What the Rules tab's lists say about their columns and cells beyond Qt's own roles, so one
// view and one delegate serve the site rules and the app rules alike.
namespace corvane::RuleColumns {

// What a column holds; each model answers `kindRole` in its horizontal header data.
enum class Kind {
    name,         // the site or the app, shortened where it does not fit
    profileMenu,  // the rule's profile, changed through a menu opened on the cell
    profileLabel, // the rule's profile, shown dimmed
    privateMark,  // whether the rule opens a private window, a tick box
    forget,       // the "−" that forgets the rule
};

enum Role {
    // Header data: the column's Kind (as an int), and how its text is shortened (Qt::TextElideMode).
    kindRole = Qt::UserRole + 1,
    elideRole,
    // Cell data: what tells the row's rule from every other, the same whatever the list's
    // order (the view keeps its place by it when the list is made anew).
    keyRole,
    // The profiles a rule's menu offers (QList<ProfileChoice>), the rule's own selected.
    choicesRole,
};

struct ProfileChoice {
    QString label;
    QString profileID;
    friend bool operator==(const ProfileChoice&, const ProfileChoice&) = default;
};

} // namespace corvane::RuleColumns

Q_DECLARE_METATYPE(QList<corvane::RuleColumns::ProfileChoice>)
