#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QtGlobal>

namespace corvane {

// A wall-clock time in UTC. Qt 6.5 takes the zone as a QTimeZone and deprecates the Qt::TimeSpec
// form that Qt 6.4 (Debian 12) still needs.
inline QDateTime utcDateTime(QDate date, QTime time) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

} // namespace corvane
