#pragma once

#include <QString>
#include <QStringList>

#include "kit/BrowserProfile.h"

#include <optional>
#include <ostream>

// Readable GoogleTest failure messages for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace corvane {
inline void PrintTo(const BrowserProfile& p, std::ostream* os) {
    *os << p.id().toStdString() << " \"" << p.name.toStdString() << '"';
    if (p.detail)
        *os << " (" << p.detail->toStdString() << ')';
}
} // namespace corvane
