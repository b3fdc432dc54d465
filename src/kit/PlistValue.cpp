#include "kit/PlistValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <cstdlib>
#include <limits>
#include <memory>

namespace corvane::plist {

namespace {

int typeOf(const QVariant& value) { return value.metaType().id(); }

bool isTextDictionary(const QVariant& value) { return value.metaType() == QMetaType::fromType<TextDictionary>(); }

// Equal entries, in order; `same` compares two values.
template <class A, class B, class Same>
bool sameEntries(const A& a, const B& b, Same same) {
    if (a.size() != b.size())
        return false;
    auto ib = b.cbegin();
    for (auto ia = a.cbegin(); ia != a.cend(); ++ia, ++ib)
        if (ia.key() != ib.key() || !same(ia.value(), ib.value()))
            return false;
    return true;
}

} // namespace

bool isText(const QVariant& value) { return typeOf(value) == QMetaType::QString; }

bool isInteger(const QVariant& value) {
    switch (typeOf(value)) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isBoolean(const QVariant& value) { return typeOf(value) == QMetaType::Bool; }
bool isData(const QVariant& value) { return typeOf(value) == QMetaType::QByteArray; }
bool isArray(const QVariant& value) {
    return typeOf(value) == QMetaType::QVariantList || typeOf(value) == QMetaType::QStringList;
}
bool isDictionary(const QVariant& value) {
    return typeOf(value) == QMetaType::QVariantMap || isTextDictionary(value);
}

QVariantMap dictionary(const QVariant& value) {
    if (typeOf(value) == QMetaType::QVariantMap)
        return value.toMap();
    if (!isTextDictionary(value))
        return {};
    QVariantMap map;
    const TextDictionary& texts = *static_cast<const TextDictionary*>(value.constData());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        map.insert(map.cend(), it.key(), it.value());
    return map;
}

std::optional<qint64> integer(const QVariant& value) {
    if (!isInteger(value))
        return std::nullopt;
    return value.toLongLong();
}

namespace {

// What becomes of an item that is no text: it costs the whole value, or it alone is left out.
enum class OtherItems { refuse, leaveOut };

std::optional<QStringList> textsOfArray(const QVariant& value, OtherItems others) {
    if (typeOf(value) == QMetaType::QStringList)
        return value.toStringList();
    if (typeOf(value) != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    QStringList texts;
    texts.reserve(list.size());
    for (const QVariant& item : list) {
        if (isText(item))
            texts.append(item.toString());
        else if (others == OtherItems::refuse)
            return std::nullopt;
    }
    return texts;
}

std::optional<QMap<QString, QString>> textsOfDictionary(const QVariant& value, OtherItems others) {
    if (isTextDictionary(value))
        return value.value<TextDictionary>();
    if (!isDictionary(value))
        return std::nullopt;
    const QVariantMap map = value.toMap();
    QMap<QString, QString> texts;
    // In order, so each entry goes at the end: a long history of choices is read at start.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isText(it.value()))
            texts.insert(texts.cend(), it.key(), it.value().toString());
        else if (others == OtherItems::refuse)
            return std::nullopt;
    }
    return texts;
}

} // namespace

std::optional<QStringList> textArray(const QVariant& value) { return textsOfArray(value, OtherItems::refuse); }
std::optional<QStringList> textItems(const QVariant& value) { return textsOfArray(value, OtherItems::leaveOut); }

std::optional<QMap<QString, QString>> textDictionary(const QVariant& value) {
    return textsOfDictionary(value, OtherItems::refuse);
}
std::optional<QMap<QString, QString>> textEntries(const QVariant& value) {
    return textsOfDictionary(value, OtherItems::leaveOut);
}

QVariant fromTextArray(const QStringList& texts) {
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& text : texts)
        list.append(text);
    return list;
}

QVariant fromTextDictionary(const QMap<QString, QString>& map) { return QVariant::fromValue(map); }

bool strictlyEqual(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (isInteger(a) || isInteger(b))
        return isInteger(a) && isInteger(b) && a.toLongLong() == b.toLongLong();
    if (isArray(a) && isArray(b)) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!strictlyEqual(la[i], lb[i]))
                return false;
        return true;
    }
    if (isDictionary(a) && isDictionary(b)) {
        if (isTextDictionary(a) && isTextDictionary(b))
            return *static_cast<const TextDictionary*>(a.constData()) ==
                   *static_cast<const TextDictionary*>(b.constData());
        // One in each form: its texts against the other's values.
        const auto texts = [](const QVariant& v) { return *static_cast<const TextDictionary*>(v.constData()); };
        const auto textAndValue = [](const QString& text, const QVariant& other) {
            return isText(other) && other.toString() == text;
        };
        if (isTextDictionary(a) && !isTextDictionary(b))
            return sameEntries(texts(a), b.toMap(), textAndValue);
        if (isTextDictionary(b))
            return sameEntries(texts(b), a.toMap(), textAndValue);
        return sameEntries(a.toMap(), b.toMap(), [](const QVariant& x, const QVariant& y) { return strictlyEqual(x, y); });
    }
    if (typeOf(a) != typeOf(b))
        return false;
    return a == b;
}

} // namespace corvane::plist
