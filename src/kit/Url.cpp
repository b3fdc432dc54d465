#include "Url.h"

using namespace Qt::StringLiterals;

namespace corvane {

std::optional<Url> Url::fromString(const QString& text) {
    if (text.isEmpty() || text.startsWith(u'-'))
        return std::nullopt;
    QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.scheme().isEmpty())
        return std::nullopt;
    return Url(text, std::move(parsed));
}

QString Url::host() const { return parsed_.host(QUrl::FullyDecoded); }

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
