#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <compare>
#include <expected>
#include <optional>

namespace corvane {

// The release feed: an RSS 2.0 document, UTF-8, with the fields RSS has no word for in the
// Corvane namespace. One item per release:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <rss version="2.0" xmlns:corvane="https://updates.example.org/xmlns/appcast">
//     <channel>
//       <title>Corvane</title>
//       <item>
//         <title>Corvane 2.10.1</title>
//         <corvane:version>2.10.1</corvane:version>              machine version, required
//         <corvane:displayVersion>2.10.1</corvane:displayVersion>  shown to the user
//         <corvane:minimumSystemVersion>2.36</corvane:minimumSystemVersion>  optional
//         <description>&lt;p&gt;Notes&lt;/p&gt;</description>   release notes as HTML, or
//         <corvane:releaseNotesLink>https://…</corvane:releaseNotesLink>
//         <enclosure url="https://…/corvane-2.10.1.tar.zst" length="123456"
//                    type="application/octet-stream" corvane:signature="base64…"/>
//       </item>
//     </channel>
//   </rss>
//
// The signature is the Ed25519 signature of the downloaded file's bytes. An item without a
// readable version or without exactly one valid enclosure (https address, length in
// 1 … maxEnclosureLength, a 64-byte signature) is left out: it could never be installed. A
// notes link that is not https is dropped. Elements this reader does not know are ignored.
struct AppcastRelease {
    QString version;
    QString displayVersion; // the version when the feed gives none
    QString minimumSystemVersion;
    QString releaseNotesHTML;
    QUrl releaseNotesURL;
    QUrl enclosureURL;
    qint64 enclosureLength = 0;
    QString enclosureType;
    QByteArray signature; // decoded, 64 bytes
};

struct AppcastError {
    enum class Kind {
        tooLarge,            // refused before reading
        malformed,           // not well-formed XML, or a document type declaration
        tooDeep,             // elements nested past maxDepth
        unsupportedEncoding, // declared in something other than UTF-8
        notAnAppcast,        // the root is not <rss>
    };
    Kind kind;
    QString detail;
};

class Appcast {
public:
    static constexpr qsizetype maxFeedSize = 1024 * 1024;
    static constexpr qint64 maxEnclosureLength = qint64(512) * 1024 * 1024;
    static constexpr int maxDepth = 32;
    static constexpr qsizetype signatureSize = 64;
    static QString namespaceURI();

    static std::expected<Appcast, AppcastError> parse(QByteArrayView feed);

    // The valid releases in feed order.
    const QList<AppcastRelease>& releases() const { return releases_; }

    // The release with the highest version above `currentVersion` that runs on
    // `systemVersion` (its minimum system version, when it names one, is not above it); the
    // first of equals in feed order. None when `currentVersion` is not a dotted version either.
    std::optional<AppcastRelease> newestAfter(QStringView currentVersion,
                                              QStringView systemVersion = {}) const;

private:
    QList<AppcastRelease> releases_;
};

// Dotted versions compared part by part as numbers, missing parts as 0 ("2.10" > "2.9",
// "2.1" == "2.1.0"). Only ASCII digits and dots; none when either is not such a version.
std::optional<std::strong_ordering> compareVersions(QStringView a, QStringView b);

} // namespace corvane
