#pragma once

#include <QString>

namespace corvane {

// The application's version texts: the version people see ("2.10.1") and the build number.
class AppInfo {
public:
    AppInfo(QString version, QString buildNumber) : version_(std::move(version)), build_(std::move(buildNumber)) {}

    const QString& version() const { return version_; }
    // The first non-empty dot-separated part of version() as an integer; 1 when there is none.
    qint64 majorVersion() const;
    // version() + " (" + the build number + ")".
    QString fullVersion() const;

private:
    QString version_;
    QString build_;
};

} // namespace corvane
