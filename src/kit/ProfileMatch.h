#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Finds the one profile name that a window title names as a whole word.
namespace ProfileMatch {

// The one name among `profiles` that occurs as a whole word in `title` (ignoring case and
// diacritics), after dropping names that occur in another matched name; nothing when no name
// or more than one name remains.
std::optional<QString> profile(const QString& title, const QStringList& profiles);

// Whether `name` occurs in `text` as a whole word, ignoring case and diacritics.
bool occursAsWord(const QString& name, const QString& text);

} // namespace ProfileMatch

} // namespace corvane
