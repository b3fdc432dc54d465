#include "QtPrinters.h"
#include "kit/InMemoryStorage.h"
#include "kit/PlistValue.h"
#include "kit/Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <future>
#include <optional>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString chrome = u"com.google.Chrome"_s;
const QString safari = BrowserProfile::safariBrowserID;

BrowserProfile safariProfile(const QString& name) { return {safari, name, name, {}}; }
BrowserProfile chromeProfile(const QString& dir, const QString& name,
                             std::optional<QString> detail = {}) {
    return {chrome, dir, name, std::move(detail)};
}

QVariantList texts(std::initializer_list<QString> list) {
    QVariantList result;
    for (const QString& t : list)
        result.append(t);
    return result;
}

QVariantMap dict(std::initializer_list<std::pair<QString, QString>> list) {
    QVariantMap result;
    for (const auto& [k, v] : list)
        result.insert(k, v);
    return result;
}

// A storage already at format 2, so that loading writes nothing but "lastProfile".
InMemoryStorage current(QVariantMap values = {}) {
    values.insert(u"version"_s, qint64(2));
    return InMemoryStorage(std::move(values));
}

} // namespace

TEST(Store, FirstLaunch) {
    InMemoryStorage storage;
    Store store(storage);
    EXPECT_EQ(store.enabledBrowsers(), QStringList{safari});
    EXPECT_TRUE(store.browserProfiles().isEmpty());
    EXPECT_TRUE(store.hiddenProfiles().isEmpty());
    EXPECT_FALSE(store.defaultNewWindow());
    EXPECT_TRUE(store.unwrapsLinks()) << "on until turned off";
    EXPECT_FALSE(store.opensUnwrappedLinks()) << "off until turned on";
    EXPECT_FALSE(store.stripsTracking()) << "off until turned on";
    EXPECT_TRUE(store.privateSites().isEmpty());
    EXPECT_FALSE(store.promptModifier());
    EXPECT_TRUE(store.pinned().isEmpty());
    EXPECT_TRUE(store.appPins().isEmpty());
    EXPECT_FALSE(store.lastProfile());

    QStringList keys = storage.values().keys();
    EXPECT_EQ(keys, (QStringList{u"appChoices"_s, u"domainChoices"_s, u"pinned"_s,
                                 u"siteChoices"_s, u"version"_s}));
    EXPECT_EQ(plist::integer(storage.value(u"version"_s)), 2);
    EXPECT_TRUE(plist::isDictionary(storage.value(u"pinned"_s)));
    EXPECT_TRUE(storage.value(u"pinned"_s).toMap().isEmpty());
}

// Format 1 knew only Safari and stored bare profile names; format 2 stores profile ids. Each
// case is a stored file: what the Store reads from it, and that what it writes back reads the
// same and is not migrated a second time.
TEST(Store, MigrationFromFormat1) {
    const QJsonArray homeArray{safariProfile(u"Home"_s).toJson()};
    const struct {
        const char* name;
        QVariantMap stored;
        Store::TextMap pinned, siteChoices, appChoices;
        std::optional<QString> lastProfile;
        QList<BrowserProfile> safariProfiles;
        bool legacyListRemoved = true;
    } cases[] = {
        {"a format 1 store",
         {{u"profiles"_s, texts({u"Personal"_s, u"Work"_s})},
          {u"pinned"_s, dict({{u"example.com"_s, u"Work"_s}})},
          {u"siteChoices"_s, dict({{u"news.com"_s, u"Personal"_s}, {u"acme.com"_s, u"Client: Acme"_s}})},
          {u"lastProfile"_s, u"Personal"_s}},
         {{u"example.com"_s, u"com.apple.Safari:Work"_s}},
         {{u"news.com"_s, u"com.apple.Safari:Personal"_s}, {u"acme.com"_s, u"com.apple.Safari:Client: Acme"_s}},
         {},
         u"com.apple.Safari:Personal"_s,
         {safariProfile(u"Personal"_s), safariProfile(u"Work"_s)}},
        {"an existing Safari list is kept",
         {{u"profiles"_s, texts({u"Old"_s})},
          {u"browserProfiles"_s, QJsonDocument(QJsonObject{{safari, homeArray}}).toJson()},
          {u"appChoices"_s, dict({{u"com.example.mail"_s, u"Home"_s}})}},
         {}, {}, {{u"com.example.mail"_s, u"com.apple.Safari:Home"_s}}, std::nullopt,
         {safariProfile(u"Home"_s)}},
        {"format 2 is never migrated again",
         {{u"version"_s, qint64(2)}, {u"profiles"_s, texts({u"Old"_s})},
          {u"pinned"_s, dict({{u"a.com"_s, u"Work"_s}})}},
         {{u"a.com"_s, u"Work"_s}}, {}, {}, std::nullopt, {}, false},
        {"ids that already name a browser, without a version",
         {{u"pinned"_s, dict({{u"a.com"_s, u"com.apple.Safari:Work"_s}, {u"b.com"_s, u"Home"_s}})},
          {u"siteChoices"_s, dict({{u"c.com"_s, u"com.google.Chrome:Default"_s}})},
          {u"lastProfile"_s, u"com.google.Chrome:Default"_s}},
         {{u"a.com"_s, u"com.apple.Safari:Work"_s}, {u"b.com"_s, u"com.apple.Safari:Home"_s}},
         {{u"c.com"_s, u"com.google.Chrome:Default"_s}}, {}, u"com.google.Chrome:Default"_s, {}},
        {"ids that already name a browser, the version as text",
         {{u"version"_s, u"2"_s},
          {u"appChoices"_s, dict({{u"com.example.mail"_s, u"com.apple.Safari:Client: Acme"_s}})},
          {u"lastProfile"_s, u"Work"_s}},
         {}, {}, {{u"com.example.mail"_s, u"com.apple.Safari:Client: Acme"_s}},
         u"com.apple.Safari:Work"_s, {}},
        {"a version that is no integer", {{u"version"_s, true}, {u"lastProfile"_s, u"Work"_s}},
         {}, {}, {}, u"com.apple.Safari:Work"_s, {}},
    };
    // Made from the storage, and from what was decoded ahead on another thread, as a start does.
    for (const bool decodedAhead : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(decodedAhead ? ", decoded ahead" : ""));
        InMemoryStorage storage(c.stored);
        std::optional<Store> made;
        if (decodedAhead)
            made.emplace(storage, QStringList{safari},
                         std::async(std::launch::async, [&c] { return Store::decode(InMemoryStorage(c.stored)); }).get());
        else
            made.emplace(storage);
        Store& store = *made;
        EXPECT_EQ(store.pinned(), c.pinned);
        EXPECT_EQ(store.siteChoices(), c.siteChoices);
        EXPECT_EQ(store.appChoices(), c.appChoices);
        EXPECT_EQ(store.lastProfile(), c.lastProfile);
        EXPECT_EQ(store.browserProfiles().value(safari), c.safariProfiles);
        EXPECT_EQ(plist::integer(storage.value(u"version"_s)), 2);
        EXPECT_EQ(!storage.value(u"profiles"_s).isValid(), c.legacyListRemoved);
        EXPECT_EQ(storage.value(u"lastProfile"_s),
                  c.lastProfile ? QVariant(*c.lastProfile) : QVariant());

        storage.clearWrites();
        Store reloaded(storage);
        EXPECT_EQ(reloaded.pinned(), store.pinned());
        EXPECT_EQ(reloaded.appChoices(), store.appChoices());
        EXPECT_EQ(reloaded.browserProfiles(), store.browserProfiles());
        EXPECT_EQ(reloaded.lastProfile(), store.lastProfile());
        EXPECT_EQ(storage.writes(), QStringList{u"lastProfile"_s}) << "migrated once only";
    }
}

TEST(Store, TheCreatorChoosesTheDefaultEnabledBrowsers) {
    const QStringList installed{chrome, safari};
    InMemoryStorage empty;
    EXPECT_EQ(Store(empty, installed).enabledBrowsers(), installed);
    EXPECT_FALSE(empty.value(u"enabledBrowsers"_s).isValid()) << "the default is not written";

    InMemoryStorage wrongForm = current({{u"enabledBrowsers"_s, u"com.google.Chrome"_s}});
    EXPECT_EQ(Store(wrongForm, installed).enabledBrowsers(), installed);

    // A stored list wins, even an empty one.
    InMemoryStorage chosen = current({{u"enabledBrowsers"_s, texts({safari})}});
    EXPECT_EQ(Store(chosen, installed).enabledBrowsers(), QStringList{safari});
    InMemoryStorage none = current({{u"enabledBrowsers"_s, QVariantList{}}});
    EXPECT_TRUE(Store(none, installed).enabledBrowsers().isEmpty());
}

TEST(Store, ValuesOfTheWrongFormCountAsAbsent) {
    InMemoryStorage storage = current({
        {u"enabledBrowsers"_s, u"com.google.Chrome"_s},
        {u"hiddenProfiles"_s, u"a"_s},
        {u"defaultNewWindow"_s, qint64(1)},
        {u"pinned"_s, QVariantMap{{u"a.com"_s, qint64(3)}}},
        {u"lastProfile"_s, qint64(5)},
        {u"unwrapsLinks"_s, u"no"_s},
        {u"stripsTracking"_s, u"yes"_s},
        {u"opensUnwrappedLinks"_s, u"yes"_s},
        {u"privateSites"_s, u"a.com"_s},
        {u"promptModifier"_s, qint64(2)},
    });
    Store store(storage);
    EXPECT_TRUE(store.unwrapsLinks());
    EXPECT_FALSE(store.stripsTracking());
    EXPECT_FALSE(store.opensUnwrappedLinks());
    EXPECT_TRUE(store.privateSites().isEmpty());
    EXPECT_FALSE(store.promptModifier());
    EXPECT_EQ(store.enabledBrowsers(), QStringList{safari});
    EXPECT_TRUE(store.hiddenProfiles().isEmpty());
    EXPECT_FALSE(store.defaultNewWindow());
    EXPECT_TRUE(store.pinned().isEmpty());
    EXPECT_FALSE(store.lastProfile());
    // Wrong values stay until their field is written; lastProfile is written back at load.
    EXPECT_EQ(storage.value(u"enabledBrowsers"_s), QVariant(u"com.google.Chrome"_s));
    EXPECT_FALSE(storage.value(u"lastProfile"_s).isValid());
}

// One entry of another type is left out alone: the map keeps its text entries, and writing
// the field later keeps them too.
TEST(Store, AWrongEntryCostsOnlyItself) {
    struct Field {
        QString key;
        const Store::TextMap& (Store::*get)() const;
        void (Store::*set)(const Store::TextMap&);
    };
    const Field fields[] = {{u"pinned"_s, &Store::pinned, &Store::setPinned},
                            {u"siteChoices"_s, &Store::siteChoices, &Store::setSiteChoices},
                            {u"domainChoices"_s, &Store::domainChoices, &Store::setDomainChoices},
                            {u"appChoices"_s, &Store::appChoices, &Store::setAppChoices}};
    const QVariant wrongValues[] = {qint64(3), true, QByteArray("Work"), texts({u"Work"_s}),
                                    QVariant(dict({{u"k"_s, u"v"_s}})), 2.5};
    const Store::TextMap good{{u"a.com"_s, u"com.apple.Safari:Work"_s},
                              {u"c.com"_s, u"com.google.Chrome:Default"_s}};
    for (const Field& field : fields) {
        for (const QVariant& wrong : wrongValues) {
            QVariantMap stored = plist::fromTextDictionary(good).toMap();
            stored.insert(u"b.com"_s, wrong);
            InMemoryStorage storage = current({{field.key, stored}});
            Store store(storage);
            const std::string what = (field.key + u" with "_s + QString::fromUtf8(wrong.typeName())).toStdString();
            EXPECT_EQ((store.*field.get)(), good) << what;

            Store::TextMap changed = good;
            changed.insert(u"d.com"_s, u"com.apple.Safari:Home"_s);
            (store.*field.set)(changed);
            EXPECT_EQ(plist::textDictionary(storage.value(field.key)), changed) << what;
        }
    }
}

// The lists, too: an item of another type is left out, the texts stay.
TEST(Store, AWrongItemCostsOnlyItself) {
    const QVariant wrongValues[] = {qint64(3), true, QByteArray("x"), QVariant(dict({{u"k"_s, u"v"_s}}))};
    for (const QVariant& wrong : wrongValues) {
        SCOPED_TRACE(wrong.typeName());
        InMemoryStorage storage = current({
            {u"enabledBrowsers"_s, QVariantList{chrome, wrong, safari}},
            {u"hiddenProfiles"_s, QVariantList{wrong, u"com.google.Chrome:Default"_s}},
        });
        Store store(storage, {safari});
        EXPECT_EQ(store.enabledBrowsers(), (QStringList{chrome, safari}));
        EXPECT_EQ(store.hiddenProfiles(), QSet<QString>{u"com.google.Chrome:Default"_s});
    }
}

TEST(Store, UnreadableJsonLoadsAsEmpty) {
    const QByteArray noName = R"({"com.google.Chrome":[{"browserID":"com.google.Chrome","profileID":"Default","name":"A"},)"
                              R"({"browserID":"com.google.Chrome","profileID":"Profile 1"}]})";
    for (const QByteArray& bytes : {QByteArray("{not json"), noName, QByteArray("[]")}) {
        InMemoryStorage storage = current({{u"browserProfiles"_s, bytes},
                                           {u"appPins"_s, QByteArray(R"([{"appID":"a"}])")}});
        Store store(storage);
        EXPECT_TRUE(store.browserProfiles().isEmpty()) << bytes.constData();
        EXPECT_TRUE(store.appPins().isEmpty());
    }
}

TEST(Store, AssignmentsWriteThroughAndEqualValuesDoNothing) {
    InMemoryStorage storage = current();
    Store store(storage);
    storage.clearWrites();
    QSignalSpy pinnedSpy(&store, &Store::pinnedChanged);
    QSignalSpy windowSpy(&store, &Store::defaultNewWindowChanged);

    store.setPinned({{u"a.com"_s, u"com.apple.Safari:Work"_s}});
    store.setPinned({{u"a.com"_s, u"com.apple.Safari:Work"_s}});
    store.setDefaultNewWindow(false);
    store.setDefaultNewWindow(true);
    store.setAppPins({AppPin{u"app"_s, u"com.apple.Safari:Work"_s}});
    store.setLastProfile(u"x"_s);
    store.setLastProfile(std::nullopt);

    EXPECT_EQ(pinnedSpy.count(), 1);
    EXPECT_EQ(windowSpy.count(), 1);
    EXPECT_EQ(storage.writes(), (QStringList{u"pinned"_s, u"defaultNewWindow"_s, u"appPins"_s,
                                             u"lastProfile"_s, u"lastProfile"_s}));
    EXPECT_EQ(storage.value(u"defaultNewWindow"_s), QVariant(true));
    EXPECT_TRUE(plist::isData(storage.value(u"appPins"_s)));
    EXPECT_FALSE(storage.value(u"lastProfile"_s).isValid());

    Store reloaded(storage);
    EXPECT_EQ(reloaded.appPins(), store.appPins());
    EXPECT_TRUE(reloaded.defaultNewWindow());
}

// Opening the link inside a wrapped one is a key of its own, there only while on: a file
// without it reads as before, and turned off again the file is as an older build wrote it.
TEST(Store, OpeningTheLinkInsideIsAKeyOfItsOwnWhileOn) {
    InMemoryStorage storage = current({{u"unwrapsLinks"_s, true}});
    Store store(storage);
    QSignalSpy changed(&store, &Store::opensUnwrappedLinksChanged);
    store.setOpensUnwrappedLinks(true);
    EXPECT_EQ(storage.value(u"opensUnwrappedLinks"_s), QVariant(true));
    EXPECT_TRUE(Store(storage).opensUnwrappedLinks());
    store.setOpensUnwrappedLinks(false);
    EXPECT_FALSE(storage.value(u"opensUnwrappedLinks"_s).isValid());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(store.unwrapsLinks()) << "unwrapping itself is another key";

    // Another process turned it on: a reload tells.
    storage.setValue(u"opensUnwrappedLinks"_s, true);
    store.reload();
    EXPECT_TRUE(store.opensUnwrappedLinks());
    EXPECT_EQ(changed.count(), 3);
}

TEST(Store, HiddenProfilesAreWrittenSorted) {
    InMemoryStorage storage = current();
    Store store(storage);
    store.setHiddenProfiles({u"b"_s, u"a"_s, u"c"_s});
    EXPECT_EQ(storage.value(u"hiddenProfiles"_s), QVariant(texts({u"a"_s, u"b"_s, u"c"_s})));
}

TEST(Store, SetProfilesWritesOnlyARealChange) {
    InMemoryStorage storage = current();
    Store store(storage);
    QSignalSpy spy(&store, &Store::browserProfilesChanged);
    const QList<BrowserProfile> list{chromeProfile(u"Default"_s, u"Work"_s, u"me@x.com"_s)};

    store.setProfiles({}, chrome);
    EXPECT_TRUE(store.browserProfiles().contains(chrome)); // an empty list is kept, not removed
    store.setProfiles(list, chrome);
    storage.clearWrites();
    store.setProfiles(list, chrome);
    EXPECT_TRUE(storage.writes().isEmpty());
    EXPECT_EQ(spy.count(), 2);

    QList<BrowserProfile> renamed = list;
    renamed[0].name = u"Job"_s;
    store.setProfiles(renamed, chrome);
    EXPECT_EQ(storage.writes(), QStringList{u"browserProfiles"_s});
    EXPECT_EQ(Store(storage).browserProfiles().value(chrome), renamed);
}

TEST(Store, VisibleProfilesFollowEnabledBrowsersAndHiddenSet) {
    InMemoryStorage storage = current();
    Store store(storage);
    const auto work = safariProfile(u"Work"_s), home = safariProfile(u"Client: Acme"_s);
    const auto chromeWork = chromeProfile(u"Default"_s, u"Work"_s);
    store.setProfiles({chromeWork}, chrome);
    store.setProfiles({work, home}, safari);
    EXPECT_EQ(store.profiles(), (QList<BrowserProfile>{work, home}));

    store.setEnabledBrowsers({safari, chrome});
    store.setHiddenProfiles({work.id()});
    EXPECT_EQ(store.profiles(), (QList<BrowserProfile>{home, chromeWork}));

    // A hidden profile that disappears and comes back is still hidden.
    store.setProfiles({home}, safari);
    store.setProfiles({work, home}, safari);
    EXPECT_EQ(store.profiles(), (QList<BrowserProfile>{home, chromeWork}));
    EXPECT_EQ(store.profile(work.id()), work);
    EXPECT_EQ(store.profile(u"com.apple.Safari:Client: Acme"_s), home);
    EXPECT_FALSE(store.profile(u"com.apple.Safari:Client"_s));
}

TEST(Store, DistinguishingDetailOnlyForSharedNamesWithinABrowser) {
    InMemoryStorage storage = current();
    Store store(storage);
    const auto first = chromeProfile(u"Default"_s, u"Work"_s, u"a@x.com"_s);
    const auto second = chromeProfile(u"Profile 1"_s, u"Work"_s, u"b@x.com"_s);
    store.setProfiles({safariProfile(u"Work"_s)}, safari);
    store.setProfiles({first}, chrome);
    EXPECT_FALSE(store.distinguishingDetail(first));

    store.setProfiles({first, second}, chrome);
    store.setHiddenProfiles({second.id()}); // unticked still counts
    EXPECT_EQ(store.distinguishingDetail(first), u"a@x.com"_s);
    EXPECT_EQ(store.distinguishingDetail(second), u"b@x.com"_s);
    EXPECT_FALSE(store.distinguishingDetail(chromeProfile(u"Default"_s, u"Work"_s)));
}
