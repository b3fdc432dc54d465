#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace corvane {

QString LogMessage::render(bool revealPrivate) const {
    static const QString publicMark = u"%{public}s"_s;
    static const QString privateMark = u"%{private}s"_s;
    QString out;
    out.reserve(format.size());
    qsizetype at = 0;
    qsizetype next = 0;
    while (at < format.size()) {
        const bool isPublic = format.mid(at).startsWith(publicMark);
        const bool isPrivate = !isPublic && format.mid(at).startsWith(privateMark);
        if (!isPublic && !isPrivate) {
            out += format[at++];
            continue;
        }
        at += isPublic ? publicMark.size() : privateMark.size();
        // A placeholder without an argument stays visible, so the mistake shows in the log.
        if (next >= arguments.size()) {
            out += isPublic ? publicMark : privateMark;
            continue;
        }
        const LogArgument& argument = arguments[next++];
        const bool redact = (isPrivate || argument.isPrivate) && !revealPrivate;
        out += redact ? u"<private>"_s : argument.text;
    }
    return out;
}

LogArgument LogArgument::publicList(const QStringList& texts) {
    QStringList quoted;
    quoted.reserve(texts.size());
    for (QString text : texts) {
        text.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
        quoted.append(u'"' + text + u'"');
    }
    return publicText(u'[' + quoted.join(u", "_s) + u']');
}

} // namespace corvane
