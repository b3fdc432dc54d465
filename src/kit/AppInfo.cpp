#include "kit/AppInfo.h"

#include "kit/DecimalInteger.h"

#include <QList>
#include <QStringView>

using namespace Qt::StringLiterals;

namespace corvane {

qint64 AppInfo::majorVersion() const {
    const QList<QStringView> parts = QStringView(version_).split(u'.', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 1;
    return readDecimalInteger(parts.front()).value_or(1);
}

QString AppInfo::fullVersion() const {
    return version_ + u" ("_s + build_ + u')';
}

} // namespace corvane
