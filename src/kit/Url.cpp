#include "Url.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

std::optional<Url> Url::fromString(const QString& text) {
    // Text that starts with "-" could become a program's switch; control characters (line
    // breaks among them) have no place in a clicked link.
    if (text.isEmpty() || text.startsWith(u'-'))
        return std::nullopt;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return std::nullopt;
    // Tolerant, as browsers are: raw "|", "{", "\"" and the like in a query stay links.
    QUrl parsed(text, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.scheme().isEmpty())
        return std::nullopt;
    if (!text.startsWith(parsed.scheme() + u':', Qt::CaseInsensitive))
        return std::nullopt; // the scheme must be the text's own start, not a repair
    return Url(text, std::move(parsed));
}

QString Url::host() const { return parsed_.host(QUrl::FullyDecoded); }

QString Url::asciiHost() const { return parsed_.host(QUrl::EncodeUnicode); }

QString Url::lastPathComponent() const {
    QString path = parsed_.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return {};
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/"_s)
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace corvane
