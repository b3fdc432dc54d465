#pragma once

#include "kit/KeyValueStorage.h"

#include <QStringList>
#include <QVariantMap>

namespace corvane {

// A KeyValueStorage kept in memory only: a copy of the settings that nothing writes back, and the
// tests' storage. It records which keys were written so that a test can tell a write from a no-op.
class InMemoryStorage final : public KeyValueStorage {
public:
    InMemoryStorage() = default;
    explicit InMemoryStorage(QVariantMap values) : values_(std::move(values)) {}

    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        writes_.append(key);
        if (value.isValid())
            values_.insert(key, value);
        else
            values_.remove(key);
    }

    const QVariantMap& values() const { return values_; }
    const QStringList& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }

private:
    QVariantMap values_;
    QStringList writes_;
};

} // namespace corvane
