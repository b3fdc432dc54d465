#include "kit/AppInfo.h"

#include "kit/DecimalInteger.h"
#include "kit/PlistValue.h"

using namespace Qt::StringLiterals;

namespace corvane {

QString AppInfo::text(const QString& key) const {
    const QVariant value = info_.value(key);
    return plist::isText(value) ? value.toString() : u"?"_s;
}

QString AppInfo::version() const { return text(u"CFBundleShortVersionString"_s); }

qint64 AppInfo::majorVersion() const {
    const QString full = version();
    const QList<QStringView> parts = QStringView(full).split(u'.', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 1;
    return readDecimalInteger(parts.front()).value_or(1);
}

QString AppInfo::fullVersion() const {
    return version() + u" ("_s + text(u"CFBundleVersion"_s) + u')';
}

} // namespace corvane
