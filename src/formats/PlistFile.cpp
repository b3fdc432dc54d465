#include "formats/PlistFile.h"

#include "formats/PlistNesting.h"
#include "kit/PlistValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace corvane::plist {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Property-list dates count seconds from 2001-01-01 00:00 UTC.
const QDateTime& plistEpoch() {
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

QString textOf(const char* utf8) { return QString::fromUtf8(utf8); }

// Texts read from one file: a history of choices names the same few profiles thousands of
// times, and equal texts then share one copy in memory.
using TextPool = QSet<QString>;

QString pooled(TextPool& pool, QString text) {
    const auto found = pool.constFind(text);
    if (found != pool.cend())
        return *found;
    pool.insert(text);
    return text;
}

QVariant toVariant(plist_t node, TextPool& pool) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        // Not through libplist's copying getter, which aborts on a text that holds a NUL
        // character, as a damaged file can. The text ends at the first NUL, as it is written.
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        return QVariant(pooled(
            pool, QString::fromUtf8(value, static_cast<qsizetype>(qstrnlen(value, length)))));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray data(bytes, static_cast<qsizetype>(length));
        std::free(bytes);
        return QVariant(data);
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QVariant(plistEpoch().addMSecs(qint64(sec) * 1000 + usec / 1000));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(size);
        for (uint32_t i = 0; i < size; ++i) {
            QVariant item = toVariant(plist_array_get_item(node, i), pool);
            if (item.isValid())
                list.append(std::move(item));
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!key)
                break;
            QVariant item = toVariant(value, pool);
            if (item.isValid())
                map.insert(textOf(key), std::move(item));
            std::free(key);
        }
        std::free(iter);
        return map;
    }
    default:
        return {};
    }
}

plist_t toNode(const QVariant& value) {
    if (isBoolean(value))
        return plist_new_bool(value.toBool());
    if (isInteger(value))
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    if (isText(value))
        return plist_new_string(value.toString().toUtf8().constData());
    if (isData(value)) {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), static_cast<uint64_t>(data.size()));
    }
    if (isArray(value)) {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            if (plist_t node = toNode(item))
                plist_array_append_item(array, node);
        return array;
    }
    if (isDictionary(value)) {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (plist_t node = toNode(it.value()))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), node);
        return dict;
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime: {
        const qint64 ms = plistEpoch().msecsTo(value.toDateTime());
        const qint64 sec = ms / 1000;
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms % 1000) * 1000));
    }
    default:
        return nullptr;
    }
}

} // namespace

std::optional<QVariantMap> parseDictionary(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // libplist and the conversion below recurse once per level: a list nested too deeply is
    // refused before either sees it, as it would overflow the stack.
    if (!nestingWithin(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    PlistPtr owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    TextPool pool;
    return toVariant(root, pool).toMap();
}

QByteArray toXml(const QVariantMap& values) {
    PlistPtr root(toNode(values));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray bytes(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return bytes;
}

} // namespace corvane::plist
