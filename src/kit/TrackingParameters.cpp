#include "kit/TrackingParameters.h"

#include "kit/LinkUnwrapping.h"

#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

// A parameter that tracks, by its exact name, on every site or on one site's hosts.
struct TrackingParameter {
    QString name;
    QStringList sites; // the hosts (and their subdomains) where it tracks; empty: everywhere
};

const std::array<TrackingParameter, 12>& trackingParameters() {
    static const std::array<TrackingParameter, 12> table{{
        {u"fbclid"_s, {}},  // Facebook's click id
        {u"gclid"_s, {}},   // Google Ads
        {u"dclid"_s, {}},   // Google's Display & Video
        {u"msclkid"_s, {}}, // Microsoft Advertising
        {u"mc_eid"_s, {}},  // Mailchimp's recipient id
        {u"yclid"_s, {}},   // Yandex
        {u"twclid"_s, {}},  // X (Twitter) ads
        {u"_hsenc"_s, {}},  // HubSpot mail
        // Share ids: who shared the link with whom.
        {u"igshid"_s, {u"instagram.com"_s}},
        {u"igsh"_s, {u"instagram.com"_s}},
        {u"si"_s, {u"youtube.com"_s, u"youtu.be"_s}},
        {u"si"_s, {u"open.spotify.com"_s}},
    }};
    return table;
}

bool onSite(const QString& host, const QString& site) {
    return host == site || (host.endsWith(site) && host[host.size() - site.size() - 1] == u'.');
}

bool tracks(const QString& name, const QString& host) {
    for (const TrackingParameter& parameter : trackingParameters()) {
        if (parameter.name != name)
            continue;
        if (parameter.sites.isEmpty())
            return true;
        for (const QString& site : parameter.sites)
            if (onSite(host, site))
                return true;
    }
    return false;
}

} // namespace

std::optional<Url> withoutTrackingParameters(const Url& link) {
    if (isRedirectorHost(link))
        return std::nullopt;
    const QString& text = link.absoluteString();
    // The query runs from the first "?" to the fragment's "#" (a "?" after "#" is the fragment's).
    const qsizetype hash = text.indexOf(u'#');
    const qsizetype question = text.indexOf(u'?');
    if (question < 0 || (hash >= 0 && question > hash))
        return std::nullopt;
    const qsizetype queryEnd = hash >= 0 ? hash : text.size();
    const QString query = text.mid(question + 1, queryEnd - question - 1);
    const QString host = link.asciiHost().toLower();

    QStringList kept;
    bool removed = false;
    for (const QString& item : query.split(u'&')) {
        // The name as the site reads it: "fb%63lid" is fbclid too. A "+" in a name is no
        // tracking name's, so it needs no decoding.
        const QString name = QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8());
        if (tracks(name, host)) {
            removed = true;
            continue;
        }
        kept.append(item);
    }
    if (!removed)
        return std::nullopt;
    // Each removed item took one "&" with it, the one that joined it to its neighbour; the
    // link's other "&"s stay. With no parameter left, only bare "&"s, the "?" goes too.
    QString stripped = text.left(question);
    if (std::any_of(kept.cbegin(), kept.cend(), [](const QString& item) { return !item.isEmpty(); }))
        stripped += u'?' + kept.join(u'&');
    stripped += text.mid(queryEnd);
    return Url::fromString(stripped);
}

} // namespace corvane
