#include "kit/LinkUnwrapping.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// A redirector known by its host and path, and the query item that carries the link.
struct Redirector {
    QRegularExpression host; // against the whole (lower-case) host
    QString path;            // the path exactly; empty: any
    QStringList items;       // the query items that may carry the link, in order
};

const std::array<Redirector, 7>& redirectors() {
    static const std::array<Redirector, 7> table{{
        // Outlook's Safe Links, by region ("eur01", "nam12"…), and the Teams page of the same.
        {QRegularExpression(u"^[a-z0-9-]+\\.safelinks\\.protection\\.outlook\\.com$"_s), {}, {u"url"_s}},
        {QRegularExpression(u"^statics\\.teams\\.cdn\\.office\\.net$"_s),
         u"/evergreen-assets/safelinks/1/atp-safelinks.html"_s, {u"url"_s}},
        // Google's /url, on google.com and the country domains.
        {QRegularExpression(u"^(www\\.)?google\\.(com|[a-z]{2}|co\\.[a-z]{2}|com\\.[a-z]{2})$"_s),
         u"/url"_s, {u"q"_s, u"url"_s}},
        {QRegularExpression(u"^l[m]?\\.facebook\\.com$"_s), u"/l.php"_s, {u"u"_s}},
        {QRegularExpression(u"^slack-redir\\.net$"_s), u"/link"_s, {u"url"_s}},
        {QRegularExpression(u"^(www\\.)?linkedin\\.com$"_s), u"/redir/redirect"_s, {u"url"_s}},
        {QRegularExpression(u"^(www\\.)?linkedin\\.com$"_s), u"/safety/go"_s, {u"url"_s}},
    }};
    return table;
}

// Proofpoint's URL Defense, version 2: the link in `u`, with "-" for "%" and "_" for "/".
std::optional<QString> proofpointV2(const QUrl& url) {
    if (url.path() != u"/v2/url"_s)
        return std::nullopt;
    const QString encoded = QUrlQuery(url).queryItemValue(u"u"_s, QUrl::PrettyDecoded);
    if (encoded.isEmpty())
        return std::nullopt;
    QString text = encoded;
    text.replace(u'-', u'%').replace(u'_', u'/');
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Version 3: "/v3/__<link>__;<base64url>!!…". The link's "*" each stand for the next character
// of the decoded data; "**" and a letter for a run of them, the letter giving its length
// ("A" 2, "B" 3, … "_" 65).
std::optional<QString> proofpointV3(const QString& text) {
    static const QRegularExpression shape(u"/v3/__(.+?)__;([A-Za-z0-9_-]*)!!"_s);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString pattern = match.captured(1);
    const auto decoded = QByteArray::fromBase64Encoding(
        match.captured(2).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QString data = QString::fromUtf8(*decoded);
    static const QString runLetters =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"_s;
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'*') {
            out += pattern[i];
            continue;
        }
        qsizetype count = 1;
        if (i + 2 < pattern.size() && pattern[i + 1] == u'*') {
            const qsizetype run = runLetters.indexOf(pattern[i + 2]);
            if (run < 0)
                return std::nullopt;
            count = run + 2;
            i += 2;
        }
        if (next + count > data.size())
            return std::nullopt; // more stand-ins than data: not a link we can read
        out += data.mid(next, count);
        next += count;
    }
    return out;
}

// What one redirector carries, as text; none when `link` is from none.
std::optional<QString> carried(const Url& link) {
    const QString host = link.asciiHost().toLower();
    if (host.isEmpty())
        return std::nullopt;
    const QUrl url(link.absoluteString());
    if (host == u"urldefense.proofpoint.com"_s)
        return proofpointV2(url);
    if (host == u"urldefense.com"_s)
        return proofpointV3(link.absoluteString());
    for (const Redirector& redirector : redirectors()) {
        if (!redirector.host.match(host).hasMatch() ||
            (!redirector.path.isEmpty() && url.path() != redirector.path))
            continue;
        const QUrlQuery query(url);
        // The first item that holds anything: Google's /url often has an empty "q" before "url".
        for (const QString& item : redirector.items) {
            if (QString value = query.queryItemValue(item, QUrl::FullyDecoded); !value.isEmpty())
                return value;
        }
    }
    return std::nullopt;
}

} // namespace

bool isRedirectorHost(const Url& link) {
    const QString host = link.asciiHost().toLower();
    if (host.isEmpty())
        return false;
    if (host == u"urldefense.proofpoint.com"_s || host == u"urldefense.com"_s ||
        host == u"mimecast.com"_s || host.endsWith(u".mimecast.com"_s))
        return true;
    return std::any_of(redirectors().cbegin(), redirectors().cend(), [&host](const Redirector& r) {
        return r.host.match(host).hasMatch();
    });
}

std::optional<UnwrappedLink> unwrapLink(const Url& link) {
    std::optional<UnwrappedLink> result;
    Url current = link;
    for (int round = 0; round < 3; ++round) {
        const auto text = carried(current);
        if (!text)
            break;
        const auto inner = Url::fromString(text->trimmed());
        if (!inner || (inner->scheme() != u"http"_s && inner->scheme() != u"https"_s) ||
            inner->host().isEmpty())
            break;
        if (!result)
            result = UnwrappedLink{*inner, {}};
        result->redirectors.append(current.asciiHost().toLower());
        result->link = *inner;
        current = *inner;
    }
    return result;
}

} // namespace corvane
