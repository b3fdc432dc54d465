#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane {

// A URL's host read the way browsers read it (the WHATWG URL standard's host parser), which
// takes names Qt's own checks refuse ("a&b.example", "-example.com", "example..com") and
// refuses addresses and code points that browsers refuse.
struct UrlHost {
    // Empty: the authority names no host, as in "file:///x" or "foo:///x".
    enum class Kind { Domain, IPv4, IPv6, Opaque, Empty };

    Kind kind = Kind::Empty;
    // As browsers write it: "xn--bcher-kva.example", "127.0.0.1", "[::1]", or for a scheme
    // other than the web's, the text as written with non-ASCII percent-encoded.
    QString serialized;

    // The host text between the authority's "@" and its port, never empty. `special` is true
    // for the web's schemes (http, https, ws, wss, ftp, file), whose hosts are names or
    // addresses; other schemes keep any host free of forbidden code points as it is.
    static std::optional<UrlHost> parse(QStringView input, bool special);

    // Each "%" with two hex digits becomes that byte, any other "%" stays; the bytes are read
    // as UTF-8, with U+FFFD for what is not.
    static QString percentDecoded(QStringView input);
};

} // namespace corvane
