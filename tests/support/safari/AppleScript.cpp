#include "safari/AppleScript.h"

using namespace Qt::StringLiterals;

namespace corvane::AppleScript {

QString literal(const QString& text) {
    QString escaped = text;
    // Backslashes first, or the ones added for the quotes would be doubled too.
    escaped.replace(u'\\', u"\\\\"_s);
    escaped.replace(u'"', u"\\\""_s);
    return u'"' + escaped + u'"';
}

} // namespace corvane::AppleScript
