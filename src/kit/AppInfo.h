#pragma once

#include <QString>
#include <QVariantMap>

namespace corvane {

// The application's version texts, read from its information dictionary (the bundle's
// Info.plist keys) on each use.
class AppInfo {
public:
    explicit AppInfo(QVariantMap infoDictionary) : info_(std::move(infoDictionary)) {}

    // "CFBundleShortVersionString", or "?" when missing or not a text.
    QString version() const;
    // The first non-empty dot-separated part of version() as an integer; 1 when there is none.
    qint64 majorVersion() const;
    // version() + " (" + "CFBundleVersion" (or "?") + ")".
    QString fullVersion() const;

private:
    QString text(const QString& key) const;

    QVariantMap info_;
};

} // namespace corvane
