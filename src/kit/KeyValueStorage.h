#pragma once

#include <QString>
#include <QVariant>

namespace corvane {

// The storage behind the Store: one property-list value per text key.
//
// Values are QVariants holding exactly one of the property-list types: QString (text),
// qint64 (integer), bool (boolean), QByteArray (data), QVariantList (array) and QVariantMap
// (dictionary) or QMap<QString, QString> (a dictionary of texts, plist::TextDictionary);
// double and QDateTime also pass through unchanged. An invalid QVariant means
// "nothing": value() gives it for a missing key, and storing it removes the key.
class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

} // namespace corvane
