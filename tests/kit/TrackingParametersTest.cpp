// Tracking parameters taken off by name: what goes, what stays, and that everything else in
// the link stays byte for byte.
#include "kit/TrackingParameters.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(TrackingParameters, TakesOffTrackersAndKeepsTheRestAsItCame) {
    struct Case {
        const char* name;
        QString link;
        std::optional<QString> stripped; // none: the link stays as it came
    };
    const Case cases[] = {
        {"one of several, order and encoding kept",
         u"https://shop.example/p?b=2&fbclid=IwAR0abc&a=%2F%20x+y&c"_s,
         u"https://shop.example/p?b=2&a=%2F%20x+y&c"_s},
        {"the only one: the ? goes", u"https://example.com/a?gclid=Cj0KCQ"_s,
         u"https://example.com/a"_s},
        {"the fragment stays", u"https://example.com/?msclkid=1&q=ok#top?fbclid=2"_s,
         u"https://example.com/?q=ok#top?fbclid=2"_s},
        {"each of the names",
         u"https://example.com/?dclid=1&mc_eid=2&yclid=3&twclid=4&_hsenc=p2A&keep=1"_s,
         u"https://example.com/?keep=1"_s},
        {"a name percent-encoded is still the name", u"https://example.com/?fb%63lid=1&x=1"_s,
         u"https://example.com/?x=1"_s},
        {"repeated, empty items kept", u"https://example.com/?fbclid=1&&x=1&fbclid=2"_s,
         u"https://example.com/?&x=1"_s},
        {"Instagram's share id", u"https://www.instagram.com/p/Cx1/?igshid=MzRlODBiNWFlZA=="_s,
         u"https://www.instagram.com/p/Cx1/"_s},
        {"YouTube's share id", u"https://youtu.be/dQw4w9WgXcQ?si=AbCdEf&t=42"_s,
         u"https://youtu.be/dQw4w9WgXcQ?t=42"_s},
        {"on a YouTube subdomain", u"https://music.youtube.com/watch?v=x&si=1"_s,
         u"https://music.youtube.com/watch?v=x"_s},
        // Left alone.
        {"si elsewhere means something else", u"https://example.com/search?si=1&q=x"_s, std::nullopt},
        {"a look-alike of YouTube", u"https://notyoutube.com/watch?si=1"_s, std::nullopt},
        {"igshid elsewhere", u"https://example.com/?igshid=1"_s, std::nullopt},
        {"utm_ by pattern never", u"https://example.com/dl?utm_source=mail&utm_medium=x"_s, std::nullopt},
        {"names that only contain one", u"https://example.com/?xfbclid=1&fbclid_x=2&FBCLID=3"_s,
         std::nullopt},
        {"a value that looks like one", u"https://example.com/?ref=fbclid"_s, std::nullopt},
        {"no query", u"https://example.com/fbclid"_s, std::nullopt},
        {"only in the fragment", u"https://example.com/#?fbclid=1"_s, std::nullopt},
        {"Safe Links: signed, never touched",
         u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fexample.com%2F&fbclid=1&data=05"_s,
         std::nullopt},
        {"URL Defense", u"https://urldefense.proofpoint.com/v2/url?u=x&fbclid=1"_s, std::nullopt},
        {"Mimecast", u"https://protect-eu.mimecast.com/s/AbC?domain=x.example&gclid=1"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto link = Url::fromString(c.link);
        ASSERT_TRUE(link) << c.name;
        const auto stripped = withoutTrackingParameters(*link);
        ASSERT_EQ(stripped.has_value(), c.stripped.has_value()) << c.name;
        if (stripped) {
            EXPECT_EQ(stripped->absoluteString(), *c.stripped) << c.name;
        }
    }
}

// A removed parameter takes with it the one "&" that joined it; the link's other "&"s, empty
// items included, stay where they were. Bare "&"s with no parameter left are no query.
TEST(TrackingParameters, ARemovedParameterTakesOnlyItsOwnSeparator) {
    const struct {
        QString link;
        QString stripped;
    } cases[] = {
        {u"https://example.com/?&fbclid=1&"_s, u"https://example.com/"_s},
        {u"https://example.com/?fbclid=1&"_s, u"https://example.com/"_s},
        {u"https://example.com/?&&gclid=1#top"_s, u"https://example.com/#top"_s},
        {u"https://example.com/?fbclid=1&a=1"_s, u"https://example.com/?a=1"_s},
        {u"https://example.com/?a=1&fbclid=1&"_s, u"https://example.com/?a=1&"_s},
        {u"https://example.com/?&&a=1&fbclid=2&&b&"_s, u"https://example.com/?&&a=1&&b&"_s},
    };
    for (const auto& c : cases) {
        const auto stripped = withoutTrackingParameters(*Url::fromString(c.link));
        ASSERT_TRUE(stripped) << c.link.toStdString();
        EXPECT_EQ(stripped->absoluteString(), c.stripped) << c.link.toStdString();
    }
}
