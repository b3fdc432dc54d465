#include "QtPrinters.h"
#include "kit/InMemoryStorage.h"
#include "kit/PortableSettings.h"
#include "kit/Store.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chrome = BrowserProfile::chromeBrowserID;
const QString work = chrome + u":Default"_s;
const QString home = chrome + u":Profile 1"_s;
const QString elsewhere = BrowserProfile::firefoxBrowserID + u":x1.default"_s; // no such profile here

// A Store that has every setting away from its default, as a long-used one has.
void useFully(Store& store) {
    store.setProfiles({{chrome, u"Default"_s, u"Work"_s, {}},
                       {chrome, u"Profile 1"_s, u"Home"_s, {}},
                       {chrome, u"Profile 2"_s, u"Spare"_s, {}}},
                      chrome);
    store.setEnabledBrowsers({chrome, BrowserProfile::firefoxBrowserID});
    store.setHiddenProfiles({home});
    store.setDefaultNewWindow(true);
    store.setPromptModifier(u"super"_s);
    store.setUnwrapsLinks(false);
    store.setOpensUnwrappedLinks(true);
    store.setStripsTracking(true);
    store.setPinned({{u"github.com"_s, work}, {u"bank.example"_s, elsewhere}});
    store.setPrivateSites({u"bank.example"_s});
    store.setAppPins({AppPin{u"thunderbird.desktop"_s, work}});
    store.setSiteChoices({{u"news.example"_s, home}});
    store.setDomainChoices({{u"example.org"_s, work}});
    store.setAppChoices({{u"org.gnome.Evolution.desktop"_s, home}});
    store.setLastProfile(work);
}

QByteArray withSection(const QByteArray& section) {
    return R"({"format": "com.nerlo.corvane.settings", "version": 1, )" + section + "}";
}

} // namespace

// What one account exports, another takes in whole: every rule, choice and option, a profile
// this machine doesn't have included, and only the names of the profiles the file names.
TEST(PortableSettings, AnExportTakenInElsewhereGivesTheSameSettings) {
    InMemoryStorage sourceStorage;
    Store source(sourceStorage, {});
    useFully(source);
    const PortableSettings exported = PortableSettings::of(source);
    const QByteArray json = exported.toJson();
    EXPECT_TRUE(json.contains("\"Work\"")) << "profile names make the file readable";
    EXPECT_FALSE(json.contains("Spare")) << "named by nothing in the file";

    const auto read = PortableSettings::fromJson(json);
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_TRUE(read->sameSettings(exported));
    EXPECT_EQ(read->toJson(), json) << "a second export of the same settings is the same file";

    InMemoryStorage freshStorage;
    Store fresh(freshStorage, {});
    importedSettings(PortableSettings::of(fresh), *read, ImportMode::Replace).applyTo(fresh);
    EXPECT_TRUE(PortableSettings::of(fresh).sameSettings(exported));
    EXPECT_EQ(fresh.pinned().value(u"bank.example"_s), elsewhere) << "kept though unknown here";
    EXPECT_TRUE(fresh.privateSites().contains(u"bank.example"_s));

    // A store that never chose its browsers exports no list, so an import leaves the other
    // machine's default alone.
    InMemoryStorage untouchedStorage;
    const Store untouched(untouchedStorage, {chrome});
    EXPECT_FALSE(PortableSettings::of(untouched).enabledBrowsers);
    EXPECT_FALSE(PortableSettings::of(untouched).toJson().contains("enabledBrowsers"));
}

TEST(PortableSettings, MergeKeepsWhatTheFileDoesNotNameAndReplaceDoesNot) {
    PortableSettings current;
    current.enabledBrowsers = QStringList{chrome};
    current.siteRules = {{u"github.com"_s, work}, {u"mail.example"_s, home}};
    current.privateSites = {u"github.com"_s};
    current.appRules = {AppPin{u"a.desktop"_s, work}};
    current.siteChoices = {{u"one.example"_s, work}, {u"two.example"_s, work}};
    current.lastProfile = home;

    PortableSettings incoming;
    incoming.enabledBrowsers = QStringList{BrowserProfile::firefoxBrowserID, chrome};
    incoming.siteRules = {{u"github.com"_s, home}, {u"bank.example"_s, elsewhere}};
    incoming.appRules = {AppPin{u"b.desktop"_s, home}};
    incoming.siteChoices = {{u"two.example"_s, home}};
    incoming.stripsTracking = true;

    const PortableSettings merged = importedSettings(current, incoming, ImportMode::Merge);
    EXPECT_EQ(merged.siteRules, (Store::TextMap{{u"github.com"_s, home}, {u"mail.example"_s, home},
                                                {u"bank.example"_s, elsewhere}}));
    EXPECT_TRUE(merged.privateSites.isEmpty()) << "the file's rule for github.com comes whole, unmarked";
    EXPECT_EQ(merged.appRules, (QSet<AppPin>{{u"a.desktop"_s, work}, {u"b.desktop"_s, home}}));
    EXPECT_EQ(merged.siteChoices, (Store::TextMap{{u"one.example"_s, work}, {u"two.example"_s, home}}));
    EXPECT_EQ(merged.enabledBrowsers, (QStringList{chrome, BrowserProfile::firefoxBrowserID}));
    EXPECT_EQ(merged.lastProfile, home) << "the file has none to give";
    EXPECT_TRUE(merged.stripsTracking);

    const PortableSettings replaced = importedSettings(current, incoming, ImportMode::Replace);
    EXPECT_TRUE(replaced.sameSettings(incoming));
    PortableSettings withoutList = incoming;
    withoutList.enabledBrowsers.reset();
    EXPECT_EQ(importedSettings(current, withoutList, ImportMode::Replace).enabledBrowsers, current.enabledBrowsers)
        << "a file without a list of browsers leaves this machine's";
}

// A merge joins the lists of browsers and hidden profiles to the user's, also where the user
// never chose browsers: the machine's default stands for the list then, and is never narrowed
// to the file's.
TEST(PortableSettings, AMergeJoinsBrowsersAndHiddenProfilesToTheUsers) {
    const QString firefox = BrowserProfile::firefoxBrowserID;
    const QString chromium = u"org.chromium.Chromium"_s;
    InMemoryStorage storage;
    Store store(storage, {chrome, firefox});
    store.setHiddenProfiles({home});
    const PortableSettings current = PortableSettings::of(store);
    ASSERT_FALSE(current.enabledBrowsers) << "the machine's default";

    const struct {
        std::optional<QStringList> file;
        std::optional<QStringList> merged;
    } cases[] = {
        {QStringList{firefox}, std::nullopt},           // nothing new: the default stays
        {QStringList{chromium, chrome}, QStringList{chrome, firefox, chromium}},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        PortableSettings incoming;
        incoming.enabledBrowsers = c.file;
        incoming.hiddenProfiles = {elsewhere, home};
        const PortableSettings merged = importedSettings(current, incoming, ImportMode::Merge);
        EXPECT_EQ(merged.enabledBrowsers, c.merged) << c.file.value_or(QStringList{}).join(u',').toStdString();
        EXPECT_EQ(merged.hiddenProfiles, (QSet<QString>{home, elsewhere}));
    }

    PortableSettings incoming;
    incoming.enabledBrowsers = QStringList{chromium};
    importedSettings(current, incoming, ImportMode::Merge).applyTo(store);
    EXPECT_EQ(store.enabledBrowsers(), (QStringList{chrome, firefox, chromium}));
    // A list the user chose keeps its order; the file's order only places what it adds.
    store.setEnabledBrowsers({firefox, chrome});
    incoming.enabledBrowsers = QStringList{chromium, chrome, firefox};
    EXPECT_EQ(importedSettings(PortableSettings::of(store), incoming, ImportMode::Merge).enabledBrowsers,
              (QStringList{firefox, chrome, chromium}));
}

// A file that is not exactly ours is refused whole, with a sentence that says where.
TEST(PortableSettings, AMalformedFileIsRefusedSayingWhy) {
    const struct {
        QByteArray json;
        QString says;
    } cases[] = {
        {"not json", u"not JSON"_s},
        {R"({"format": "something else", "version": 1})", u"not a file of Corvane’s settings"_s},
        {R"([1, 2])", u"not a file of Corvane’s settings"_s},
        {R"({"format": "com.nerlo.corvane.settings", "version": "1"})", u"“version”"_s},
        {R"({"format": "com.nerlo.corvane.settings", "version": 2})", u"newer Corvane"_s},
        {withSection(R"("options": {"stripsTracking": "yes"})"), u"“stripsTracking” is neither"_s},
        {withSection(R"("options": {"enabledBrowsers": ["a", 3]})"), u"Item 2 of “enabledBrowsers”"_s},
        {withSection(R"("siteRules": {"github.com": "x"})"), u"“siteRules” is not a list"_s},
        {withSection(R"("siteRules": [{"site": "GitHub.com", "profileID": "a:b"}])"), u"Site rule 1"_s},
        {withSection(R"("siteRules": [{"site": "www.github.com", "profileID": "a:b"}])"), u"Site rule 1"_s},
        {withSection(R"("siteRules": [{"site": "a.example/x", "profileID": "a:b"}])"), u"Site rule 1"_s},
        {withSection(R"("siteRules": [{"site": "a.example"}])"), u"Site rule 1’s “profileID”"_s},
        {withSection(R"("siteRules": [{"site": "a.example", "profileID": "a\nb"}])"), u"Site rule 1’s"_s},
        {withSection(R"("siteRules": [{"site": "a.example", "profileID": "a:b"},
                                      {"site": "a.example", "profileID": "a:c"}])"),
         u"Site rule 2 is a second rule for a.example"_s},
        {withSection(R"("appRules": [{"appID": "a.desktop"}])"), u"App rule 1"_s},
        {withSection(R"("choices": {"sites": {"a.example": 1}})"), u"“a.example” in “sites”"_s},
        {withSection(R"("choices": {"lastProfile": ""})"), u"“lastProfile”"_s},
        // Two of one name: Qt keeps one silently, and which one was meant is not the import's to guess.
        {withSection(R"("choices": {"sites": {"a.example": "a:b", "a.example": "a:c"}})"),
         u"“a.example” in “sites” is given twice"_s},
        {withSection(R"("choices": {"sites": {"a.example": "a:b", "\u0061.example": "a:c"}})"),
         u"“a.example” in “sites” is given twice"_s},
        {withSection(R"("siteRules": [{"site": "a.example", "profileID": "a:b"},
                                      {"site": "b.example", "site": "c.example", "profileID": "a:b"}])"),
         u"“site” in “siteRules” is given twice"_s},
        {withSection(R"("options": {}, "options": {})"), u"“options” is given twice"_s},
        // An app shown as another: "evil\u202Eexe.desktop" reads "evilpotksed.exe".
        {withSection(R"("appRules": [{"appID": "evil\u202Eexe.desktop", "profileID": "a:b"}])"),
         u"App rule 1 has an “appID” with a control"_s},
        {withSection(R"("appRules": [{"appID": "mail\u2066.desktop", "profileID": "a:b"}])"), u"App rule 1"_s},
        {withSection(R"("choices": {"apps": {"a\u200F.desktop": "a:b"}})"), u"in “apps” is an app id with a control"_s},
        {withSection(R"("options": {"promptModifier": "hyper"})"), u"“promptModifier” names no modifier"_s},
    };
    for (const auto& c : cases) {
        const auto read = PortableSettings::fromJson(c.json);
        ASSERT_FALSE(read.has_value()) << c.json.constData();
        EXPECT_TRUE(read.error().contains(c.says)) << read.error().toStdString() << " / " << c.json.constData();
    }
    // Sections may be left out, and what a later version adds beside them is passed over.
    const auto sparse = PortableSettings::fromJson(withSection(R"("comment": "by hand", "siteRules": [])"));
    ASSERT_TRUE(sparse.has_value());
    EXPECT_TRUE(sparse->sameSettings(PortableSettings{}));
}

// An import never leaves more rules and choices than its bound: a file beyond it is refused
// before its entries are read, and a file within it that would take these settings beyond it is
// told as such; a file at the bound is taken whole.
TEST(PortableSettings, AnImportBeyondItsBoundIsRefused) {
    // Written as text: QJsonObject takes its members one at a time, sorted.
    const auto file = [](int rules, int choices) {
        QByteArray json = R"({"format": "com.nerlo.corvane.settings", "version": 1, "siteRules": [)";
        for (int i = 0; i < rules; ++i)
            json += (i ? "," : "") + QByteArray(R"({"site": "r)") + QByteArray::number(i) + R"(.example", "profileID": ")" +
                    work.toUtf8() + R"("})";
        json += R"(], "choices": {"sites": {)";
        for (int i = 0; i < choices; ++i)
            json += (i ? "," : "") + QByteArray(R"("c)") + QByteArray::number(i) + R"(.example": ")" + home.toUtf8() + '"';
        return json + "}}}";
    };
    const auto atBound = PortableSettings::fromJson(file(10, 99'990));
    ASSERT_TRUE(atBound.has_value()) << atBound.error().toStdString();
    EXPECT_EQ(atBound->entries(), PortableSettings::maxEntries);
    EXPECT_EQ(atBound->beyondBound(), std::nullopt);
    for (const auto& [rules, choices] : {std::pair{100'001, 0}, {10, 99'991}}) {
        const auto refused = PortableSettings::fromJson(file(rules, choices));
        ASSERT_FALSE(refused.has_value()) << rules << " rules, " << choices << " choices";
        EXPECT_EQ(refused.error(), u"It holds 100,001 rules and remembered choices; Corvane keeps at most 100,000."_s);
    }

    PortableSettings current;
    current.appRules = {AppPin{u"a.desktop"_s, work}};
    current.domainChoices = {{u"example.org"_s, home}};
    EXPECT_EQ(importedSettings(current, *atBound, ImportMode::Merge).beyondBound(),
              u"With it, Corvane would keep 100,002 rules and remembered choices, and it keeps at most 100,000."_s);
    EXPECT_EQ(importedSettings(current, *atBound, ImportMode::Replace).beyondBound(), std::nullopt);
}

TEST(PortableSettings, TheChangesAreToldBeforeTheyAreMade) {
    InMemoryStorage storage;
    Store store(storage, {});
    store.setProfiles({{chrome, u"Default"_s, u"Work"_s, {}}}, chrome);
    store.setPinned({{u"github.com"_s, work}, {u"old.example"_s, work}});
    const PortableSettings current = PortableSettings::of(store);

    PortableSettings incoming = current;
    incoming.siteRules = {{u"github.com"_s, elsewhere}, {u"new.example"_s, work}};
    incoming.privateSites = {u"new.example"_s};
    incoming.profileNames = {{elsewhere, u"Banking"_s}};
    for (int i = 0; i < 30; ++i)
        incoming.siteChoices.insert(u"site%1.example"_s.arg(i), work);
    incoming.stripsTracking = true;

    const QStringList lines = describeChanges(current, importedSettings(current, incoming, ImportMode::Replace), store);
    const QString text = lines.join(u'\n');
    EXPECT_TRUE(lines.contains(u"Site rules: 1 to add, 1 to change, 1 to remove"_s)) << text.toStdString();
    EXPECT_TRUE(lines.contains(u"  + new.example → Work [%1], private"_s.arg(work))) << text.toStdString();
    EXPECT_TRUE(lines.contains(u"  ~ github.com → Banking [%1] (was Work [%2])"_s.arg(elsewhere, work)));
    EXPECT_TRUE(lines.contains(u"  - old.example → Work [%1]"_s.arg(work)));
    EXPECT_TRUE(lines.contains(u"Remembered choices: 30 to add"_s)) << "counted, not listed";
    EXPECT_TRUE(lines.contains(u"  ~ Remove tracking parameters: on (was off)"_s));
    EXPECT_TRUE(lines.last().contains(elsewhere) && !lines.last().contains(work)) << lines.last().toStdString();

    EXPECT_TRUE(describeChanges(current, current, store).isEmpty());
}

// An import that changes only one option says so: told nothing, the user hears "Nothing to
// change" and the import is not made. The values decide, not the text that shows them.
TEST(PortableSettings, AnOptionThatChangesIsToldEvenWhereItsTextStaysTheSame) {
    InMemoryStorage storage;
    Store store(storage, {});
    store.setProfiles({{chrome, u"Default"_s, u"Work"_s, {}}, {chrome, u"Profile 1"_s, u"Home"_s, {}}}, chrome);
    store.setEnabledBrowsers({chrome, BrowserProfile::firefoxBrowserID});
    store.setHiddenProfiles({home});
    store.setLastProfile(work);
    const PortableSettings current = PortableSettings::of(store);

    const struct {
        std::function<void(PortableSettings&)> change;
        QString told;
    } cases[] = {
        {[](PortableSettings& s) { s.hiddenProfiles = {work}; }, u"  ~ Hidden profiles: 1 (was 1)"_s},
        {[](PortableSettings& s) { s.enabledBrowsers = QStringList{chrome + u", "_s + BrowserProfile::firefoxBrowserID}; },
         u"  ~ Browsers: %1, %2 (was %1, %2)"_s.arg(chrome, BrowserProfile::firefoxBrowserID)},
        {[](PortableSettings& s) { s.promptModifier = u"the desktop’s"_s; },
         u"  ~ Key that brings the prompt past a rule: the desktop’s (was the desktop’s)"_s},
        {[](PortableSettings& s) { s.lastProfile.reset(); }, u"  ~ Last profile chosen: none"_s},
        {[](PortableSettings& s) { s.opensUnwrappedLinks = true; },
         u"  ~ Open the link inside a wrapped link: on (was off)"_s},
    };
    for (const auto& c : cases) {
        PortableSettings incoming = current;
        c.change(incoming);
        const QStringList lines =
            describeChanges(current, importedSettings(current, incoming, ImportMode::Replace), store);
        EXPECT_EQ(lines, (QStringList{u"Options:"_s, c.told})) << c.told.toStdString();
    }
}

// Another process wrote the settings: every field is read again and only the changed ones tell.
TEST(Store, ReloadTellsOfWhatChangedOnly) {
    InMemoryStorage storage;
    Store store(storage, {});
    store.setPinned({{u"github.com"_s, work}});
    store.setStripsTracking(true);

    InMemoryStorage otherStorage(storage.values());
    Store other(otherStorage, {});
    other.setPinned({{u"github.com"_s, home}});
    other.setPrivateSites({u"github.com"_s});

    QSignalSpy pinned(&store, &Store::pinnedChanged);
    QSignalSpy privateSites(&store, &Store::privateSitesChanged);
    QSignalSpy tracking(&store, &Store::stripsTrackingChanged);
    for (auto it = otherStorage.values().cbegin(); it != otherStorage.values().cend(); ++it)
        storage.setValue(it.key(), it.value());
    store.reload();
    EXPECT_EQ(store.pinned().value(u"github.com"_s), home);
    EXPECT_TRUE(store.privateSites().contains(u"github.com"_s));
    EXPECT_TRUE(store.stripsTracking());
    EXPECT_EQ(pinned.size(), 1);
    EXPECT_EQ(privateSites.size(), 1);
    EXPECT_EQ(tracking.size(), 0);
}
