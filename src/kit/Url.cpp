#include "kit/Url.h"

#include "kit/UrlHost.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// The schemes whose hosts are names or addresses, and whose links browsers read leniently:
// "\" counts as "/", and the slashes before the host may be missing or doubled.
bool isSpecial(const QString& scheme) {
    return scheme == u"http"_s || scheme == u"https"_s || scheme == u"ws"_s || scheme == u"wss"_s ||
           scheme == u"ftp"_s || scheme == u"file"_s;
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The index of the ":" that ends the scheme (a letter, then letters, digits, "+", "-" or
// "."), or -1 when the text does not start with a scheme.
qsizetype schemeEnd(const QString& text) {
    if (text.isEmpty() || !isAsciiLetter(text[0]))
        return -1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return i;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return -1;
    }
    return -1;
}

bool isValidPort(QStringView digits) {
    int port = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return false;
        port = port * 10 + (c.unicode() - u'0');
        if (port > 65535)
            return false;
    }
    return true;
}

bool isWindowsDriveLetter(QStringView text) {
    return text.size() == 2 && isAsciiLetter(text[0]) && (text[1] == u':' || text[1] == u'|');
}

// The host between the credentials (up to the last "@") and the port (after the first ":"
// outside brackets). Nothing where browsers refuse the authority.
std::optional<UrlHost> authorityHost(QStringView authority, bool special) {
    const qsizetype at = authority.lastIndexOf(u'@');
    const QStringView hostAndPort = authority.sliced(at + 1);
    qsizetype colon = -1;
    bool inBrackets = false;
    for (qsizetype i = 0; i < hostAndPort.size() && colon < 0; ++i) {
        if (hostAndPort[i] == u'[')
            inBrackets = true;
        else if (hostAndPort[i] == u']')
            inBrackets = false;
        else if (hostAndPort[i] == u':' && !inBrackets)
            colon = i;
    }
    const QStringView host = colon < 0 ? hostAndPort : hostAndPort.first(colon);
    if (colon >= 0 && (host.isEmpty() || !isValidPort(hostAndPort.sliced(colon + 1))))
        return std::nullopt;
    if (host.isEmpty()) {
        if (special || at >= 0) // a web link needs a host, and so do credentials
            return std::nullopt;
        return UrlHost{};
    }
    return UrlHost::parse(host, special);
}

struct HostForms {
    QString shown;
    QString ascii;
};

// The hosts Qt can read are shown as Qt always showed them (an internationalized name in
// Unicode where Qt deems that safe); the ones only browsers take, as browsers write them.
HostForms hostForms(const UrlHost& host) {
    switch (host.kind) {
    case UrlHost::Kind::Empty:
        return {};
    case UrlHost::Kind::IPv4:
        return {host.serialized, host.serialized};
    case UrlHost::Kind::Domain: {
        const QString shown = host.serialized.contains(u"xn--"_s)
                                  ? QUrl::fromAce(host.serialized.toLatin1())
                                  : QString();
        return {shown.isEmpty() ? host.serialized : shown, host.serialized};
    }
    case UrlHost::Kind::IPv6:
    case UrlHost::Kind::Opaque:
        break;
    }
    QUrl probe;
    probe.setHost(host.serialized, QUrl::TolerantMode);
    if (probe.isValid() && !probe.host().isEmpty())
        return {probe.host(QUrl::FullyDecoded), probe.host(QUrl::EncodeUnicode)};
    if (host.kind == UrlHost::Kind::IPv6) {
        const QString bare = host.serialized.sliced(1, host.serialized.size() - 2);
        return {bare, bare};
    }
    return {UrlHost::percentDecoded(host.serialized), host.serialized};
}

} // namespace

std::optional<Url> Url::fromString(const QString& text) {
    // Text that starts with "-" could become a program's switch; control characters (line
    // breaks among them) have no place in a clicked link.
    if (text.isEmpty() || text.startsWith(u'-'))
        return std::nullopt;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return std::nullopt;
    const qsizetype colon = schemeEnd(text);
    if (colon < 0)
        return std::nullopt;
    const QString scheme = text.first(colon).toLower();
    const bool special = isSpecial(scheme);
    const bool file = scheme == u"file"_s;
    const auto isSlash = [&](qsizetype i) {
        return i < text.size() && (text[i] == u'/' || (special && text[i] == u'\\'));
    };

    // Where the authority starts, when the link has one.
    qsizetype start = colon + 1;
    bool hasAuthority = false;
    if (special && !file) {
        while (isSlash(start))
            ++start;
        hasAuthority = true;
    } else if (isSlash(start) && isSlash(start + 1)) {
        start += 2;
        hasAuthority = true;
    }

    QString qtText = text;
    UrlHost host;
    if (hasAuthority) {
        qsizetype end = start;
        while (end < text.size() && !isSlash(end) && text[end] != u'?' && text[end] != u'#')
            ++end;
        const QStringView authority = QStringView(text).sliced(start, end - start);
        if (!file) {
            auto parsed = authorityHost(authority, special);
            if (!parsed)
                return std::nullopt;
            host = std::move(*parsed);
        } else if (isWindowsDriveLetter(authority)) {
            end = start - 1; // "file://C:/x" has no host; its path is "/C:/x"
        } else if (!authority.isEmpty()) {
            auto parsed = UrlHost::parse(authority, true); // no credentials or port in a file link
            if (!parsed)
                return std::nullopt;
            host = std::move(*parsed);
        }
        // Qt reads the rest behind a stand-in host, as its host checks are stricter than the
        // browsers'. Browsers read "\" in a web link's path as "/".
        QString rest = text.sliced(end);
        for (QChar& c : rest) {
            if (!special || c == u'?' || c == u'#')
                break;
            if (c == u'\\')
                c = u'/';
        }
        qtText = text.first(colon) + u"://h"_s + rest;
    }
    // Tolerant, as browsers are: raw "|", "{", "\"" and the like in a query stay links.
    QUrl parsed(qtText, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.scheme() != scheme)
        return std::nullopt;
    HostForms forms = hostForms(host);
    return Url(text, std::move(parsed), std::move(forms.shown), std::move(forms.ascii));
}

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
