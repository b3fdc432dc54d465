#include "formats/PlistFile.h"

#include "formats/LibplistCalls.h"
#include "formats/PlistNesting.h"
#include "kit/PlistValue.h"
#include "kit/UtcDateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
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
    static const QDateTime epoch = utcDateTime(QDate(2001, 1, 1), QTime(0, 0));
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
        return newLibplistInteger(value.toLongLong());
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
        const QVariantMap map = dictionary(value);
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
    if (auto values = parseWrittenXml(bytes))
        return values;
    return parseDictionaryThroughLibplist(bytes);
}

std::optional<QVariantMap> parseDictionaryThroughLibplist(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // libplist and the conversion below recurse once per level: a list nested too deeply is
    // refused before either sees it, as it would overflow the stack.
    if (!nestingWithin(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    readWithLibplist(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    PlistPtr owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    TextPool pool;
    return toVariant(root, pool).toMap();
}

namespace {

// Writes what libplist's writer writes, byte for byte (a test holds the two side by side), but
// straight from the values: a long history of choices is written at every change, and building
// libplist's tree for it first took three times as long.
class XmlWriter {
public:
    QByteArray out;

    void value(const QVariant& value, int depth) {
        if (isBoolean(value)) {
            line(depth, value.toBool() ? "<true/>" : "<false/>");
        } else if (isInteger(value)) {
            element(depth, "integer", QByteArray::number(value.toLongLong()));
        } else if (isText(value)) {
            element(depth, "string", escaped(value.toString()));
        } else if (isData(value)) {
            data(value.toByteArray(), depth);
        } else if (isArray(value)) {
            const QVariantList list = value.toList();
            container(depth, "array", list.isEmpty(), [&] {
                for (const QVariant& item : list)
                    this->value(item, depth + 1);
            });
        } else if (isDictionary(value)) {
            if (value.metaType() == QMetaType::fromType<TextDictionary>())
                dictionary(value.value<TextDictionary>(), depth);
            else
                dictionary(value.toMap(), depth);
        } else if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
            element(depth, "real", real(value.toDouble()));
        } else if (value.metaType().id() == QMetaType::QDateTime) {
            // Whole seconds, as libplist keeps them in its text, and as many as its 32 bits hold
            // (wrapping as they did when libplist wrote the file): every date written reads back.
            const auto seconds = static_cast<qint32>(plistEpoch().msecsTo(value.toDateTime()) / 1000);
            element(depth, "date", plistEpoch().addSecs(seconds).toString(Qt::ISODate).toLatin1());
        }
    }

    void dictionary(const QVariantMap& map, int depth) {
        container(depth, "dict", map.isEmpty(), [&] {
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!writable(it.value()))
                    continue;
                element(depth + 1, "key", escaped(it.key()));
                value(it.value(), depth + 1);
            }
        });
    }

    // A dictionary held as texts (the Store's choices), written as its values would be.
    void dictionary(const TextDictionary& map, int depth) {
        container(depth, "dict", map.isEmpty(), [&] {
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                element(depth + 1, "key", escaped(it.key()));
                element(depth + 1, "string", escaped(it.value()));
            }
        });
    }

    static bool writable(const QVariant& value) {
        const int type = value.metaType().id();
        return isBoolean(value) || isInteger(value) || isText(value) || isData(value) || isArray(value) ||
               isDictionary(value) || type == QMetaType::Double || type == QMetaType::Float ||
               type == QMetaType::QDateTime;
    }

private:
    // QByteArray's append grows the array by just what it appends (a copy of the whole file
    // at every element): the room is doubled here instead.
    void put(QByteArrayView text) {
        if (out.capacity() - out.size() < text.size())
            out.reserve(std::max(out.capacity() * 2, out.size() + text.size()));
        out.append(text);
    }
    void indent(int depth) {
        static constexpr char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        for (; depth > 0; depth -= 16)
            put(QByteArrayView(tabs, std::min(depth, 16)));
    }
    void line(int depth, QByteArrayView text) {
        indent(depth);
        put(text);
        put("\n");
    }
    void element(int depth, QByteArrayView name, QByteArrayView content) {
        indent(depth);
        put("<");
        put(name);
        put(">");
        put(content);
        put("</");
        put(name);
        put(">\n");
    }
    template <class Items>
    void container(int depth, QByteArrayView name, bool empty, Items items) {
        indent(depth);
        put("<");
        put(name);
        if (empty) {
            put("/>\n");
            return;
        }
        put(">\n");
        items();
        indent(depth);
        put("</");
        put(name);
        put(">\n");
    }

    // Text up to its first NUL character, as libplist keeps it, with the three characters that
    // XML's text can't hold as they are escaped.
    static QByteArray escaped(const QString& text) {
        QByteArray utf8 = text.toUtf8();
        utf8.truncate(qsizetype(qstrnlen(utf8.constData(), size_t(utf8.size()))));
        if (!utf8.contains('&') && !utf8.contains('<') && !utf8.contains('>'))
            return utf8;
        QByteArray result;
        result.reserve(utf8.size() + 16);
        for (const char c : std::as_const(utf8)) {
            switch (c) {
            case '&': result.append("&amp;"); break;
            case '<': result.append("&lt;"); break;
            case '>': result.append("&gt;"); break;
            default: result.append(c);
            }
        }
        return result;
    }

    static QByteArray real(double value) {
        if (std::isnan(value))
            return "nan";
        if (std::isinf(value))
            return value > 0 ? "+infinity" : "-infinity";
        if (value == 0)
            return "0.0";
        return QByteArray::number(value, 'g', 17);
    }

    // Base64 in lines that end by the 76th column (a tab counting eight), each indented as the
    // element is, but by eight tabs at most.
    void data(const QByteArray& bytes, int depth) {
        line(depth, "<data>");
        const QByteArray base64 = bytes.toBase64();
        const int lineIndent = std::min(depth, 8);
        const qsizetype width = 76 - 8 * lineIndent;
        for (qsizetype at = 0; at < base64.size(); at += width)
            line(lineIndent, QByteArrayView(base64).sliced(at, std::min(width, base64.size() - at)));
        line(depth, "</data>");
    }
};

} // namespace

QByteArray toXml(const QVariantMap& values) {
    XmlWriter writer;
    writer.out.reserve(4096);
    writer.out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n");
    writer.dictionary(values, 0);
    writer.out.append("</plist>\n");
    return writer.out;
}

// libplist's own writer, which the test holds the one above against.
QByteArray toXmlThroughLibplist(const QVariantMap& values) {
    PlistPtr root(toNode(values));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray bytes(xml, static_cast<qsizetype>(length));
    freeLibplistText(xml);
    return bytes;
}

} // namespace corvane::plist
