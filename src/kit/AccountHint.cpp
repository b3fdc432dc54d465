#include "kit/AccountHint.h"

#include <QUrl>
#include <QUrlQuery>

#include <array>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

struct Site {
    const char* host;  // the host, or a domain when `subdomains`
    bool subdomains;
    const char* parameter;
};

// Where each site names the account a link is for.
constexpr std::array sites{
    Site{"google.com", true, "authuser"},
    Site{"accounts.google.com", false, "Email"},
    Site{"login.microsoftonline.com", false, "login_hint"},
    Site{"login.live.com", false, "login_hint"},
    Site{"office.com", true, "login_hint"},
    Site{"outlook.office365.com", false, "login_hint"},
};

bool onSite(const QString& host, const Site& site) {
    const QString name = QString::fromLatin1(site.host);
    return host == name || (site.subdomains && host.endsWith(u'.' + name));
}

// An address and nothing else: one "@" between a name and a domain with a dot, no spaces.
bool isAddress(const QString& text) {
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0 || at != text.lastIndexOf(u'@') || text.size() > 254)
        return false;
    const QString domain = text.mid(at + 1);
    if (!domain.contains(u'.') || domain.startsWith(u'.') || domain.endsWith(u'.'))
        return false;
    for (const QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

std::optional<QString> accountHint(const Url& url) {
    const QString host = url.host().toLower();
    const QUrlQuery query(QUrl(url.absoluteString()).query(QUrl::FullyEncoded));
    for (const Site& site : sites) {
        if (!onSite(host, site))
            continue;
        const QString value = query.queryItemValue(QString::fromLatin1(site.parameter), QUrl::FullyDecoded);
        if (isAddress(value))
            return value.toLower();
    }
    return std::nullopt;
}

} // namespace corvane
