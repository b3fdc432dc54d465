#pragma once

#include "kit/KeyValueStorage.h"

#include <QObject>
#include <QVariantMap>

namespace corvane {

// The persistent KeyValueStorage: an XML property list that stands in for the user-defaults
// domain com.nerlo.corvane. Reads come from memory; every event-loop turn that changed
// something ends in one atomic write of the whole file, and the file is also written when
// the application quits or the object goes away.
class PlistFileStorage final : public QObject, public KeyValueStorage {
    Q_OBJECT
public:
    explicit PlistFileStorage(QString filePath, QObject* parent = nullptr);
    ~PlistFileStorage() override;

    QVariant objectForKey(const QString& key) const override;
    void setObjectForKey(const QVariant& value, const QString& key) override;

    // Writes the file now if anything changed since the last write. False when the write failed
    // or the file could not be read at start (it is then never overwritten).
    bool flush();

    bool hasUnsavedChanges() const { return dirty_; }

    // Conversions between the XML property-list text and values; public for tests and benches.
    static std::optional<QVariantMap> parse(const QByteArray& bytes);
    static QByteArray serialize(const QVariantMap& values);

private:
    void load();
    void scheduleFlush();

    QString filePath_;
    QVariantMap values_;
    bool dirty_ = false;
    bool flushScheduled_ = false;
    bool writable_ = true;
};

} // namespace corvane
