#pragma once

#include <QString>

namespace corvane {

// An error reported by the operating system (a failed launch, a refused change). The app shows
// its description unchanged; domain and code tell the cases apart in logs and tests.
struct PlatformError {
    QString domain;
    qint64 code = 0;
    QString description;

    const QString& message() const { return description; }

    friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

} // namespace corvane
