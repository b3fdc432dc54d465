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
bool isDictionary(const QVariant& value) { return typeOf(value) == QMetaType::QVariantMap; }

std::optional<qint64> integer(const QVariant& value) {
    if (!isInteger(value))
        return std::nullopt;
    return value.toLongLong();
}

std::optional<QStringList> textArray(const QVariant& value) {
    if (typeOf(value) == QMetaType::QStringList)
        return value.toStringList();
    if (typeOf(value) != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    QStringList texts;
    texts.reserve(list.size());
    for (const QVariant& item : list) {
        if (!isText(item))
            return std::nullopt;
        texts.append(item.toString());
    }
    return texts;
}

std::optional<QMap<QString, QString>> textDictionary(const QVariant& value) {
    if (!isDictionary(value))
        return std::nullopt;
    const QVariantMap map = value.toMap();
    QMap<QString, QString> texts;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isText(it.value()))
            return std::nullopt;
        texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

std::optional<QMap<QString, QString>> textEntries(const QVariant& value) {
    if (!isDictionary(value))
        return std::nullopt;
    const QVariantMap map = value.toMap();
    QMap<QString, QString> texts;
    // In order, so each entry goes at the end: a long history of choices is read at start.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (isText(it.value()))
            texts.insert(texts.cend(), it.key(), it.value().toString());
    return texts;
}

std::optional<QStringList> textItems(const QVariant& value) {
    if (typeOf(value) == QMetaType::QStringList)
        return value.toStringList();
    if (typeOf(value) != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& item : value.toList())
        if (isText(item))
            texts.append(item.toString());
    return texts;
}

QVariant fromTextArray(const QStringList& texts) {
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& text : texts)
        list.append(text);
    return list;
}

QVariant fromTextDictionary(const QMap<QString, QString>& map) {
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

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
    if (typeOf(a) != typeOf(b))
        return false;
    if (isDictionary(a)) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        if (ma.size() != mb.size())
            return false;
        for (auto ia = ma.cbegin(), ib = mb.cbegin(); ia != ma.cend(); ++ia, ++ib)
            if (ia.key() != ib.key() || !strictlyEqual(ia.value(), ib.value()))
                return false;
        return true;
    }
    return a == b;
}

} // namespace corvane::plist
