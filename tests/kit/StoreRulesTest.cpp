#include "QtPrinters.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chrome = u"com.google.Chrome"_s;
const QString safari = BrowserProfile::safariBrowserID;
const QString mail = u"com.example.mail"_s;

Url url(const QString& text) { return *Url::fromString(text); }

class StoreRules : public testing::Test {
protected:
    InMemoryStorage storage{QVariantMap{{u"version"_s, qint64(2)}}};
    Store store{storage};
    const BrowserProfile safariWork{safari, u"Work"_s, u"Work"_s, {}};
    const BrowserProfile safariHome{safari, u"Home"_s, u"Home"_s, {}};
    const BrowserProfile chromeWork{chrome, u"Default"_s, u"Work"_s, u"me@work.com"_s};
    const BrowserProfile chromeHome{chrome, u"Profile 1"_s, u"Home"_s, {}};

    void SetUp() override {
        store.setEnabledBrowsers({safari, chrome});
        store.setProfiles({safariWork, safariHome}, safari);
        store.setProfiles({chromeWork, chromeHome}, chrome);
    }
};

} // namespace

TEST(StoreKeys, SiteKey) {
    const struct {
        const char* url;
        std::optional<QString> key;
    } cases[] = {
        {"https://WWW.Example.COM/a", u"example.com"_s},
        {"http://example.com:8080/", u"example.com"_s},
        {"https://user:pw@www.example.com/", u"example.com"_s},
        {"https://www.www.example.com", u"www.example.com"_s},
        {"https://www2.example.com", u"www2.example.com"_s},
        {"https://wwwexample.com", u"wwwexample.com"_s},
        // "www." is the whole name here, not a prefix to drop: a key is never empty.
        {"http://www./", u"www."_s},
        {"hptp://www.://", u"www."_s},
        {"http://www.A&B.example/", u"a&b.example"_s},
        {"mailto:someone@example.com", std::nullopt},
        {"file:///Users/me/report.pdf", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Store::siteKey(url(QString::fromUtf8(c.url))), c.key) << c.url;
}

TEST(StoreKeys, SiteKeyKeepsTheAsciiFormOfTheHost) {
    // A look-alike name must not pass for the site it imitates, and both spellings of an
    // internationalized name are one site.
    const struct {
        const char* url;
        const char* key;
    } cases[] = {
        {"http://xn--pple-43d.com/", "xn--pple-43d.com"}, // Cyrillic "а", shown as "аpple.com"
        {"http://WWW.XN--PPLE-43D.COM/", "xn--pple-43d.com"},
        {"http://bücher.example/", "xn--bcher-kva.example"},
        {"http://www.BÜCHER.example/", "xn--bcher-kva.example"},
        {"http://b%C3%BCcher.example/", "xn--bcher-kva.example"},
        {"http://[::1]:8080/", "::1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Store::siteKey(url(QString::fromUtf8(c.url))), QString::fromUtf8(c.key)) << c.url;
}

TEST(StoreKeys, DomainKey) {
    const struct {
        const char* site;
        const char* domain;
    } cases[] = {
        {"mail.example.com", "example.com"},     {"shop.example.co.uk", "example.co.uk"},
        {"example.com.au", "example.com.au"},    {"a.b.example.de", "example.de"},
        {"example.com", "example.com"},          {"localhost", "localhost"},
        {"192.168.1.20", "1.20"},                {"a.example.com.", "example.com"},
        {"example.com.", "example.com."},        {"x.y.example.school.nz", "example.school.nz"},
        {"a..b..example.com", "example.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Store::domainKey(QString::fromUtf8(c.site)), QString::fromUtf8(c.domain)) << c.site;
}

TEST_F(StoreRules, SiteRuleWinsAndNeedsAVisibleProfile) {
    store.setPinned({{u"example.com"_s, chromeHome.id()}});
    store.setAppPins({AppPin{mail, safariWork.id()}});
    const auto link = url(u"https://www.example.com/x"_s);

    auto choice = store.pinnedChoice(link, mail, u"Work — Inbox"_s);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->pin, Pin::site(u"example.com"_s, chromeHome.id()));
    EXPECT_EQ(choice->profile, chromeHome);

    // Unticked: the site rule no longer applies, the app rule does.
    store.setHiddenProfiles({chromeHome.id()});
    choice = store.pinnedChoice(link, mail, u"Work — Inbox"_s);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->pin, Pin::app(AppPin{mail, safariWork.id()}));
    EXPECT_EQ(choice->profile, safariWork);
    EXPECT_EQ(store.suggestion(link, mail, std::nullopt), safariWork) << "hidden id skipped";

    // No title, an ambiguous title, or an unknown app: no app rule.
    EXPECT_FALSE(store.pinnedChoice(link, mail, std::nullopt));
    EXPECT_FALSE(store.pinnedChoice(link, mail, u"Work and Home"_s));
    EXPECT_FALSE(store.pinnedChoice(link, std::nullopt, u"Work"_s));
    EXPECT_FALSE(store.pinnedChoice(link, u"com.example.chat"_s, u"Work"_s));
}

TEST_F(StoreRules, SuggestionPrecedence) {
    const auto link = url(u"https://docs.example.com/a"_s);
    EXPECT_EQ(store.suggestion(link, mail, std::nullopt), safariWork) << "first listed";
    store.setLastProfile(chromeHome.id());
    EXPECT_EQ(store.suggestion(link, mail, std::nullopt), chromeHome) << "last profile";
    store.setAppChoices({{mail, safariHome.id()}});
    EXPECT_EQ(store.suggestion(link, mail, std::nullopt), safariHome) << "app";
    store.setDomainChoices({{u"example.com"_s, chromeWork.id()}});
    EXPECT_EQ(store.suggestion(link, mail, std::nullopt), chromeWork) << "domain";
    store.setSiteChoices({{u"docs.example.com"_s, chromeHome.id()}});
    EXPECT_EQ(store.suggestion(link, mail, std::nullopt), chromeHome) << "site";
    EXPECT_EQ(store.suggestion(link, mail, u"Work — Inbox"_s), chromeWork)
        << "title beats site; the remembered Work (Chrome's) wins among same-named";
    store.setLastProfile(safariWork.id());
    EXPECT_EQ(store.suggestion(link, mail, u"Work — Inbox"_s), safariWork)
        << "both Works remembered: the first listed one";
    store.setDomainChoices({});
    store.setLastProfile(std::nullopt);
    EXPECT_EQ(store.suggestion(link, mail, u"Work — Inbox"_s), safariWork) << "first Work without memory";
    store.setPinned({{u"docs.example.com"_s, safariHome.id()}});
    EXPECT_EQ(store.suggestion(link, mail, u"Work — Inbox"_s), safariHome) << "rule first";
}

// What stands behind a suggestion, as the prompt says it: the rule, else the window title, else
// an earlier choice; nothing where none does.
TEST_F(StoreRules, ASuggestionSaysWhatStandsBehindIt) {
    const auto link = url(u"https://docs.example.com/a"_s);
    const auto reason = [&](const std::optional<QString>& title) {
        const auto grounded = store.groundedSuggestionWithReason(link, mail, title);
        return grounded ? std::optional(grounded->reason) : std::nullopt;
    };
    EXPECT_EQ(reason(std::nullopt), std::nullopt);
    store.setSiteChoices({{u"docs.example.com"_s, chromeHome.id()}});
    EXPECT_EQ(reason(std::nullopt), SuggestionReason::earlierChoice);
    EXPECT_EQ(reason(u"Work — Inbox"_s), SuggestionReason::windowTitle);
    store.setPinned({{u"docs.example.com"_s, safariHome.id()}});
    EXPECT_EQ(reason(u"Work — Inbox"_s), SuggestionReason::rule);
    EXPECT_EQ(store.groundedSuggestionWithReason(link, mail, u"Work — Inbox"_s)->profile, safariHome);
}

// A link that names its account suggests the profile signed in to it: below a rule, above the
// window title and every earlier choice; an account no profile has changes nothing.
TEST_F(StoreRules, TheAccountALinkNamesIsSuggested) {
    const auto forAccount = url(u"https://mail.google.com/mail/?authuser=Me@Work.com"_s);
    const auto otherAccount = url(u"https://mail.google.com/mail/?authuser=someone@else.example"_s);
    store.setSiteChoices({{u"mail.google.com"_s, chromeHome.id()}});
    const auto suggested = [&](const Url& link) { return store.groundedSuggestionWithReason(link, mail, u"Home"_s); };
    ASSERT_TRUE(suggested(forAccount));
    EXPECT_EQ(suggested(forAccount)->profile, chromeWork);
    EXPECT_EQ(suggested(forAccount)->reason, SuggestionReason::account);
    EXPECT_EQ(suggested(otherAccount)->reason, SuggestionReason::windowTitle);
    store.setPinned({{u"mail.google.com"_s, safariHome.id()}});
    EXPECT_EQ(suggested(forAccount)->profile, safariHome);
    EXPECT_EQ(suggested(forAccount)->reason, SuggestionReason::rule);
}

TEST_F(StoreRules, LinksWithoutAHost) {
    const auto file = url(u"file:///Users/me/report.pdf"_s);
    store.record(file, mail, std::nullopt, chromeHome, true, false);
    EXPECT_TRUE(store.siteChoices().isEmpty());
    EXPECT_TRUE(store.domainChoices().isEmpty());
    EXPECT_TRUE(store.pinned().isEmpty());
    EXPECT_EQ(store.appChoices().value(mail), chromeHome.id());
    EXPECT_EQ(store.lastProfile(), chromeHome.id());
    EXPECT_EQ(store.suggestion(file, u"other.app"_s, std::nullopt), chromeHome);
}

TEST_F(StoreRules, RecordWritesChoicesAndRules) {
    storage.clearWrites();
    store.record(url(u"https://mail.example.co.uk/"_s), mail, u"Home stuff"_s, safariHome, true, true);
    EXPECT_EQ(storage.writes(), (QStringList{u"siteChoices"_s, u"domainChoices"_s, u"pinned"_s,
                                             u"appChoices"_s, u"appPins"_s, u"lastProfile"_s}));
    EXPECT_EQ(store.siteChoices().value(u"mail.example.co.uk"_s), safariHome.id());
    EXPECT_EQ(store.domainChoices().value(u"example.co.uk"_s), safariHome.id());
    EXPECT_EQ(store.pinned().value(u"mail.example.co.uk"_s), safariHome.id());
    EXPECT_EQ(store.appPins(), QSet<AppPin>{AppPin({mail, safariHome.id()})});

    // The title names another profile: the app choice is kept, no app rule is added.
    store.record(url(u"https://b.com"_s), mail, u"Work"_s, safariHome, false, true);
    EXPECT_EQ(store.appPins().size(), 1);
    EXPECT_EQ(store.appChoices().value(mail), safariHome.id());
}

TEST_F(StoreRules, AnAppHasOneRulePerProfileName) {
    const AppPin gone{mail, u"com.google.Chrome:Profile 9"_s};
    store.setAppPins({AppPin{mail, safariWork.id()}, AppPin{mail, safariHome.id()}, gone});
    store.record(url(u"https://a.com"_s), mail, u"Work"_s, chromeWork, false, true);
    EXPECT_EQ(store.appPins(), (QSet<AppPin>{AppPin{mail, chromeWork.id()},
                                             AppPin{mail, safariHome.id()}, gone}));
}

TEST_F(StoreRules, ForgetAndHistory) {
    store.record(url(u"https://a.com"_s), mail, u"Work"_s, safariWork, true, true);
    const Pin site = Pin::site(u"a.com"_s, safariWork.id());
    const Pin app = Pin::app(AppPin{mail, safariWork.id()});
    EXPECT_TRUE(store.contains(site));
    EXPECT_TRUE(store.contains(app));

    store.forgetHistory();
    EXPECT_FALSE(store.hasHistory());
    EXPECT_TRUE(store.pinnedChoice(url(u"https://a.com"_s), std::nullopt, std::nullopt));
    EXPECT_TRUE(store.pinnedChoice(url(u"https://b.com"_s), mail, u"Work"_s));

    // Re-pinned elsewhere since: forgetting the old rule leaves the new one.
    store.setPinned({{u"a.com"_s, chromeHome.id()}});
    storage.clearWrites();
    store.forget(site);
    EXPECT_TRUE(storage.writes().isEmpty());
    EXPECT_EQ(store.pinned().value(u"a.com"_s), chromeHome.id());
    store.forget(app);
    EXPECT_FALSE(store.contains(app));
    EXPECT_TRUE(store.appPins().isEmpty());
}

TEST_F(StoreRules, NothingVisibleMeansNoDecision) {
    store.setHiddenProfiles({safariWork.id(), safariHome.id(), chromeWork.id(), chromeHome.id()});
    store.setPinned({{u"a.com"_s, safariWork.id()}});
    EXPECT_FALSE(store.suggestion(url(u"https://a.com"_s), mail, u"Work"_s));
    EXPECT_FALSE(store.pinnedChoice(url(u"https://a.com"_s), mail, u"Work"_s));
    EXPECT_FALSE(store.profileName(u"Work"_s));
}

// A site rule may open a private window. The mark lives in a key of its own, so a file without
// it reads as before, and a rule that goes takes its mark along.
TEST_F(StoreRules, ASiteRuleCanBePrivate) {
    store.setPinned({{u"bank.example"_s, chromeWork.id()}, {u"news.example"_s, safariHome.id()}});
    EXPECT_FALSE(storage.value(u"privateSites"_s).isValid()) << "no key until one is private";
    store.setPrivateSites({u"bank.example"_s});
    EXPECT_TRUE(store.pinnedChoice(url(u"https://www.bank.example/login"_s), {}, {})->privateWindow);
    EXPECT_FALSE(store.pinnedChoice(url(u"https://news.example/"_s), {}, {})->privateWindow);
    EXPECT_EQ(storage.value(u"privateSites"_s), QVariant(QVariantList{u"bank.example"_s}));
    // The rules themselves are stored as an older build reads them.
    EXPECT_EQ(storage.value(u"pinned"_s).toMap().value(u"bank.example"_s), QVariant(chromeWork.id()));

    // Read back; a marked site without a rule counts for nothing.
    InMemoryStorage saved(storage.values());
    saved.setValue(u"privateSites"_s, QVariantList{u"bank.example"_s, u"gone.example"_s, qint64(3)});
    Store reread(saved);
    EXPECT_EQ(reread.privateSites(), QSet<QString>{u"bank.example"_s});

    // Forgetting the rule drops the mark, and the key with the last one.
    store.forget(Pin::site(u"bank.example"_s, chromeWork.id()));
    EXPECT_TRUE(store.privateSites().isEmpty());
    EXPECT_FALSE(storage.value(u"privateSites"_s).isValid());
}

// A private open remembers no choice; a site rule asked for with it is a private one, and
// choosing the site for a normal window later makes the rule normal again.
TEST_F(StoreRules, APrivateOpenRemembersNothing) {
    const Url link = url(u"https://www.bank.example/x"_s);
    store.record(link, mail, u"Inbox — Work"_s, chromeHome, false, true, true);
    EXPECT_FALSE(store.hasHistory());
    EXPECT_TRUE(store.pinned().isEmpty());
    EXPECT_TRUE(store.appPins().isEmpty());

    store.record(link, mail, {}, chromeHome, true, false, true);
    EXPECT_FALSE(store.hasHistory());
    EXPECT_EQ(store.pinned(), (Store::TextMap{{u"bank.example"_s, chromeHome.id()}}));
    EXPECT_TRUE(store.pinnedChoice(link, {}, {})->privateWindow);

    store.record(link, mail, {}, chromeWork, true, false, false);
    EXPECT_TRUE(store.hasHistory());
    const auto rule = store.pinnedChoice(link, {}, {});
    EXPECT_EQ(rule->profile, chromeWork);
    EXPECT_FALSE(rule->privateWindow);
}
