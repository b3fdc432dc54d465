// Link intake: any text is a link or refused. A link reads back as itself; its host has one
// ASCII form, which reads back as that same host; and its site and domain keys, the names rules
// and remembered choices are stored under, are never empty and are stable. What a redirector
// carries is a web link with a host, reached in one to three steps. Taking off tracking
// parameters gives a shorter link of the same host, with nothing left to take off.
#include "FuzzSupport.h"

#include "kit/LinkUnwrapping.h"
#include "kit/Store.h"
#include "kit/TrackingParameters.h"
#include "kit/Url.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;
using corvane::Store;
using corvane::Url;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(corvane::fuzz::bytesOf(data, size));
    const auto url = Url::fromString(text);
    if (!url)
        return 0;
    check(url->absoluteString() == text);
    check(!url->scheme().isEmpty());
    (void)url->lastPathComponent();

    if (const auto unwrapped = corvane::unwrapLink(*url)) {
        const QString inner = unwrapped->link.scheme();
        check(inner == u"http"_s || inner == u"https"_s);
        check(!unwrapped->link.host().isEmpty());
        check(!unwrapped->redirectors.isEmpty() && unwrapped->redirectors.size() <= 3);
    }

    if (const auto stripped = corvane::withoutTrackingParameters(*url)) {
        check(stripped->absoluteString().size() < text.size());
        check(stripped->asciiHost() == url->asciiHost() && stripped->scheme() == url->scheme());
        check(!corvane::withoutTrackingParameters(*stripped));
    }

    const auto again = Url::fromString(url->absoluteString());
    check(again && again->host() == url->host() && again->asciiHost() == url->asciiHost() &&
          again->scheme() == url->scheme());

    const QString& ascii = url->asciiHost();
    check(url->host().isEmpty() == ascii.isEmpty());
    check(std::all_of(ascii.cbegin(), ascii.cend(), [](QChar c) { return c.unicode() < 0x80; }));

    // The ASCII form of a web link's host is a host of its own, the same one.
    const QString scheme = url->scheme();
    if (!ascii.isEmpty() && (scheme == u"http"_s || scheme == u"https"_s)) {
        const QString host = ascii.contains(u':') ? u'[' + ascii + u']' : ascii;
        const auto rebuilt = Url::fromString(scheme + u"://"_s + host + u"/"_s);
        check(rebuilt && rebuilt->asciiHost() == ascii);
    }

    const auto site = Store::siteKey(*url);
    check(site.has_value() == !ascii.isEmpty());
    if (!site)
        return 0;
    check(!site->isEmpty());
    const QString domain = Store::domainKey(*site);
    check(!domain.isEmpty());
    check(Store::domainKey(domain) == domain);
    return 0;
}
