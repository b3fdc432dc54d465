#include "app/updates/Appcast.h"

#include <QXmlStreamReader>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// One dotted part without its leading zeros, or none when it is not all ASCII digits.
std::optional<QStringView> versionPart(QStringView part) {
    if (part.isEmpty())
        return std::nullopt;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    while (part.size() > 1 && part.front() == u'0')
        part = part.sliced(1);
    return part;
}

std::optional<QList<QStringView>> versionParts(QStringView version) {
    QList<QStringView> parts;
    for (const QStringView part : version.split(u'.')) {
        const auto digits = versionPart(part);
        if (!digits)
            return std::nullopt;
        parts.append(*digits);
    }
    return parts;
}

// Parts compared as numbers of any size: the longer digit string is larger, equal lengths
// compare as text.
std::strong_ordering comparePart(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return a.size() <=> b.size();
    const int order = a.compare(b);
    return order <=> 0;
}

bool isLengthText(QStringView text) {
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An item while it is read; the release once it is known to be whole.
struct ItemDraft {
    AppcastRelease release;
    int enclosures = 0;
    bool enclosureValid = false;
    QString notesLink;

    std::optional<AppcastRelease> finish() {
        if (enclosures != 1 || !enclosureValid || !versionParts(release.version))
            return std::nullopt;
        if (release.displayVersion.isEmpty())
            release.displayVersion = release.version;
        const QUrl link(notesLink, QUrl::StrictMode);
        if (link.isValid() && link.scheme() == u"https"_s && !link.host().isEmpty())
            release.releaseNotesURL = link;
        return release;
    }

    void readEnclosure(const QXmlStreamAttributes& attributes) {
        ++enclosures;
        const QUrl url(attributes.value(u"url"_s).toString().trimmed(), QUrl::StrictMode);
        const QStringView lengthText = attributes.value(u"length"_s).trimmed();
        const auto signature = QByteArray::fromBase64Encoding(
            attributes.value(Appcast::namespaceURI(), u"signature"_s).trimmed().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        enclosureValid = false;
        if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
            return;
        if (!isLengthText(lengthText))
            return;
        const qint64 length = lengthText.toLongLong();
        if (length <= 0 || length > Appcast::maxEnclosureLength)
            return;
        if (!signature || signature.decoded.size() != Appcast::signatureSize)
            return;
        release.enclosureURL = url;
        release.enclosureLength = length;
        release.enclosureType = attributes.value(u"type"_s).trimmed().toString();
        release.signature = signature.decoded;
        enclosureValid = true;
    }

    // A text field of the item, by its element's namespace and name.
    QString* field(QStringView namespaceURI, QStringView name) {
        if (namespaceURI.isEmpty())
            return name == u"description"_s ? &release.releaseNotesHTML : nullptr;
        if (namespaceURI != Appcast::namespaceURI())
            return nullptr;
        if (name == u"version"_s)
            return &release.version;
        if (name == u"displayVersion"_s)
            return &release.displayVersion;
        if (name == u"minimumSystemVersion"_s)
            return &release.minimumSystemVersion;
        if (name == u"releaseNotesLink"_s)
            return &notesLink;
        return nullptr;
    }
};

AppcastError error(AppcastError::Kind kind, QString detail) {
    return {kind, std::move(detail)};
}

} // namespace

QString Appcast::namespaceURI() {
    return u"https://updates.example.org/xmlns/appcast"_s;
}

std::optional<std::strong_ordering> compareVersions(QStringView a, QStringView b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    const qsizetype count = std::max(left->size(), right->size());
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView x = i < left->size() ? left->at(i) : QStringView(u"0");
        const QStringView y = i < right->size() ? right->at(i) : QStringView(u"0");
        if (const auto order = comparePart(x, y); order != 0)
            return order;
    }
    return std::strong_ordering::equal;
}

std::expected<Appcast, AppcastError> Appcast::parse(QByteArrayView feed) {
    if (feed.size() > maxFeedSize)
        return std::unexpected(
            error(AppcastError::Kind::tooLarge, u"the feed has %1 bytes"_s.arg(feed.size())));

    Appcast appcast;
    QXmlStreamReader xml(QByteArray::fromRawData(feed.data(), feed.size()));
    // Path of open elements as (namespace, name); an item is rss/channel/item.
    int depth = 0;
    bool inChannel = false;
    std::optional<ItemDraft> item;
    QString* field = nullptr;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument: {
            const QStringView encoding = xml.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(u"utf-8"_s, Qt::CaseInsensitive) != 0)
                return std::unexpected(
                    error(AppcastError::Kind::unsupportedEncoding, encoding.toString()));
            break;
        }
        case QXmlStreamReader::DTD:
            // Entities declared in the feed could expand without bound; a feed needs none.
            return std::unexpected(
                error(AppcastError::Kind::malformed, u"a document type declaration"_s));
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth > maxDepth)
                return std::unexpected(
                    error(AppcastError::Kind::tooDeep, u"deeper than %1 elements"_s.arg(maxDepth)));
            const QStringView ns = xml.namespaceUri();
            const QStringView name = xml.name();
            if (depth == 1 && (!ns.isEmpty() || name != u"rss"_s))
                return std::unexpected(error(AppcastError::Kind::notAnAppcast, name.toString()));
            if (depth == 2)
                inChannel = ns.isEmpty() && name == u"channel"_s;
            else if (depth == 3 && inChannel && ns.isEmpty() && name == u"item"_s)
                item.emplace();
            else if (depth == 4 && item) {
                if (ns.isEmpty() && name == u"enclosure"_s)
                    item->readEnclosure(xml.attributes());
                else if ((field = item->field(ns, name)))
                    field->clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (field && depth == 4)
                field->append(xml.text());
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 4 && field) {
                *field = field->trimmed();
                field = nullptr;
            } else if (depth == 3 && item) {
                if (auto release = item->finish())
                    appcast.releases_.append(std::move(*release));
                item.reset();
            } else if (depth == 2) {
                inChannel = false;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return std::unexpected(
            error(AppcastError::Kind::malformed,
                  u"line %1: %2"_s.arg(xml.lineNumber()).arg(xml.errorString())));
    return appcast;
}

std::optional<AppcastRelease> Appcast::newestAfter(QStringView currentVersion,
                                                   QStringView systemVersion) const {
    if (!versionParts(currentVersion))
        return std::nullopt;
    const AppcastRelease* newest = nullptr;
    for (const AppcastRelease& release : releases_) {
        // A release that may not run here is never offered; neither is one whose minimum
        // can't be compared with this system.
        if (!release.minimumSystemVersion.isEmpty()) {
            const auto order = compareVersions(systemVersion, release.minimumSystemVersion);
            if (!order || *order == std::strong_ordering::less)
                continue;
        }
        const QStringView floor = newest ? QStringView(newest->version) : currentVersion;
        if (compareVersions(release.version, floor) == std::strong_ordering::greater)
            newest = &release;
    }
    return newest ? std::optional(*newest) : std::nullopt;
}

} // namespace corvane
