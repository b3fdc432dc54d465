#include "QtPrinters.h"
#include "app/routing/RoutingDecision.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chromeID = u"com.google.Chrome"_s;
const BrowserProfile work{chromeID, u"Default"_s, u"Work"_s, std::nullopt};
const BrowserProfile home{chromeID, u"Profile 1"_s, u"Home"_s, std::nullopt};

LinkRequest request(const QString& link, std::optional<QString> appID = {},
                    std::optional<QString> title = {}, bool forcePrompt = false) {
    LinkRequest r{*Url::fromString(link), std::nullopt, std::move(title), forcePrompt};
    if (appID) {
        RunningApplication source;
        source.pid = 42;
        source.applicationID = std::move(appID);
        r.source = source;
    }
    return r;
}

} // namespace

// Where a link goes follows from the Store alone: no profile at all, a site rule, an app rule
// while the window title names the profile, or the prompt; the user's Option overrules rules.
TEST(RoutingDecision, FromTheStoreAlone) {
    const QString mail = u"org.example.Mail"_s;
    const struct {
        const char* name;
        bool profilesKnown;
        bool newWindowByDefault;
        LinkRequest request;
        RoutingDecision expected;
    } cases[] = {
        {"no profile known, whatever the rules", false, false,
         request(u"https://rules.example/"_s, mail, u"Work — Inbox"_s), OpenWithoutProfile{}},
        {"no rule", true, false, request(u"https://other.example/"_s), AskInPrompt{}},
        {"site rule", true, false, request(u"https://www.rules.example/a"_s),
         OpenByRule{home, false, Pin::site(u"rules.example"_s, home.id())}},
        {"site rule, new window by default", true, true, request(u"https://rules.example/"_s),
         OpenByRule{home, true, Pin::site(u"rules.example"_s, home.id())}},
        {"site rule, but Option held", true, false,
         request(u"https://rules.example/"_s, {}, {}, true), AskInPrompt{}},
        {"app rule, title names the profile", true, false,
         request(u"https://other.example/"_s, mail, u"Work — Inbox"_s),
         OpenByRule{work, false, Pin::app({mail, work.id()})}},
        {"app rule, title names no profile", true, false,
         request(u"https://other.example/"_s, mail, u"Inbox"_s), AskInPrompt{}},
        {"app rule of another app", true, false,
         request(u"https://other.example/"_s, u"org.example.Chat"_s, u"Work — Inbox"_s), AskInPrompt{}},
        {"site rule before app rule", true, false,
         request(u"https://rules.example/"_s, mail, u"Work — Inbox"_s),
         OpenByRule{home, false, Pin::site(u"rules.example"_s, home.id())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryStorage storage;
        Store store(storage);
        store.setEnabledBrowsers({chromeID});
        if (c.profilesKnown)
            store.setProfiles({work, home}, chromeID);
        store.setDefaultNewWindow(c.newWindowByDefault);
        store.setPinned({{u"rules.example"_s, home.id()}});
        store.setAppPins({AppPin{mail, work.id()}});
        EXPECT_EQ(decide(c.request, store), c.expected);
    }
}
