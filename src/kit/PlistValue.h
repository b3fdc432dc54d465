#pragma once

#include <QVariant>

#include <optional>

// Strict readers of property-list values: a value of another type counts as absent,
// so that a boolean is never read as an integer or the other way round.
namespace corvane::plist {

// A dictionary whose values are all texts may be held in this form as well as a QVariantMap:
// the settings file's reader gives one for a long history of choices, and the Store keeps and
// stores that very map (shared, never copied entry by entry). Every function here takes both.
using TextDictionary = QMap<QString, QString>;

bool isText(const QVariant& value);
bool isInteger(const QVariant& value);
bool isBoolean(const QVariant& value);
bool isData(const QVariant& value);
bool isArray(const QVariant& value);
bool isDictionary(const QVariant& value);

// A dictionary's entries as values, whichever form it is held in; empty for any other value.
QVariantMap dictionary(const QVariant& value);

std::optional<qint64> integer(const QVariant& value);
std::optional<QStringList> textArray(const QVariant& value);
std::optional<QMap<QString, QString>> textDictionary(const QVariant& value);
// The text entries of a dictionary, leaving out the entries of any other type (so that one odd
// entry does not cost the others); nothing when the value is not a dictionary.
std::optional<QMap<QString, QString>> textEntries(const QVariant& value);
// The text items of an array, leaving out items of other types; nullopt when it is no array.
std::optional<QStringList> textItems(const QVariant& value);

QVariant fromTextArray(const QStringList& texts);
// The map itself, shared.
QVariant fromTextDictionary(const QMap<QString, QString>& map);

// Equality that also compares types, recursively (QVariant's own == treats true and 1 alike).
bool strictlyEqual(const QVariant& a, const QVariant& b);

} // namespace corvane::plist
