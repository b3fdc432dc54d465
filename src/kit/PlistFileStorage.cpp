#include "PlistFileStorage.h"

#include "PlistValue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStorage, "corvane.storage")

namespace corvane {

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

QVariant toVariant(plist_t node) {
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
        char* value = nullptr;
        plist_get_string_val(node, &value);
        QString text = textOf(value);
        std::free(value);
        return QVariant(text);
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
            QVariant item = toVariant(plist_array_get_item(node, i));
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
            QVariant item = toVariant(value);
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
    if (plist::isBoolean(value))
        return plist_new_bool(value.toBool());
    if (plist::isInteger(value))
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    if (plist::isText(value))
        return plist_new_string(value.toString().toUtf8().constData());
    if (plist::isData(value)) {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), static_cast<uint64_t>(data.size()));
    }
    if (plist::isArray(value)) {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            if (plist_t node = toNode(item))
                plist_array_append_item(array, node);
        return array;
    }
    if (plist::isDictionary(value)) {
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

QString PlistFileStorage::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + u"/.config"_s;
    return base + u"/corvane/com.nerlo.corvane.plist"_s;
}

PlistFileStorage::PlistFileStorage(QString filePath, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)) {
    load();
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

PlistFileStorage::~PlistFileStorage() { flush(); }

std::optional<QVariantMap> PlistFileStorage::parse(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    PlistPtr owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    return toVariant(root).toMap();
}

QByteArray PlistFileStorage::serialize(const QVariantMap& values) {
    PlistPtr root(toNode(values));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray bytes(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return bytes;
}

void PlistFileStorage::load() {
    QFile file(filePath_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Never overwrite a settings file we could not even read.
        writable_ = false;
        qCWarning(lcStorage, "Settings file %s is unreadable (%s); settings will not be saved",
                  qUtf8Printable(filePath_), qUtf8Printable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (auto values = parse(bytes)) {
        values_ = std::move(*values);
        return;
    }
    const QString aside = filePath_ + u".corrupt-"_s +
                          QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    if (QFile::rename(filePath_, aside)) {
        qCWarning(lcStorage, "Settings file %s is not a property list; moved it to %s and started empty",
                  qUtf8Printable(filePath_), qUtf8Printable(aside));
    } else {
        writable_ = false;
        qCWarning(lcStorage, "Settings file %s is not a property list and could not be moved aside; "
                  "settings will not be saved", qUtf8Printable(filePath_));
    }
}

QVariant PlistFileStorage::objectForKey(const QString& key) const { return values_.value(key); }

void PlistFileStorage::setObjectForKey(const QVariant& value, const QString& key) {
    if (!value.isValid()) {
        if (values_.remove(key) == 0)
            return;
    } else {
        auto it = values_.find(key);
        if (it != values_.end() && plist::strictlyEqual(*it, value))
            return;
        values_.insert(key, value);
    }
    dirty_ = true;
    scheduleFlush();
}

void PlistFileStorage::scheduleFlush() {
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushScheduled_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

bool PlistFileStorage::flush() {
    if (!writable_)
        return false;
    if (!dirty_)
        return true;
    const QFileInfo info(filePath_);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcStorage, "Couldn't create the settings folder %s", qUtf8Printable(info.absolutePath()));
        return false;
    }
    // QSaveFile writes a temporary file, syncs it to disk and renames it over the old one,
    // so a reader sees either the old file or the new one, never a torn one.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize(values_)) < 0 || !file.commit()) {
        qCWarning(lcStorage, "Couldn't save the settings file %s: %s", qUtf8Printable(filePath_),
                  qUtf8Printable(file.errorString()));
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace corvane
