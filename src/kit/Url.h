#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane {

// A link as Corvane received it. The text is kept exactly as it came, so browsers get the
// very same string; the parsed parts serve the rules and the prompt. Only absolute URLs
// with a scheme are links: anything else (including text that starts with "-") is refused.
// The host is read as browsers read it, not by Qt's stricter checks, so every link a browser
// opens is a link here too.
class Url {
public:
    static std::optional<Url> fromString(const QString& text);

    const QString& absoluteString() const { return text_; }
    QString scheme() const { return parsed_.scheme(); }
    // The host, percent-decoded; empty when the URL has none.
    const QString& host() const { return host_; }
    // The host as a name server sees it: percent-decoded, with internationalized labels in
    // their ASCII ("xn--") form, so that a look-alike name never reads as the site it imitates.
    const QString& asciiHost() const { return asciiHost_; }
    // The last component of the path, as Foundation names it ("/" for the root path).
    QString lastPathComponent() const;

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

private:
    Url(QString text, QUrl parsed, QString host, QString asciiHost)
        : text_(std::move(text)), parsed_(std::move(parsed)), host_(std::move(host)),
          asciiHost_(std::move(asciiHost)) {}
    QString text_;
    QUrl parsed_; // scheme and path; Qt never sees the host
    QString host_;
    QString asciiHost_;
};

} // namespace corvane
