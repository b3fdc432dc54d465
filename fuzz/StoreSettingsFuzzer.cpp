// The Store's settings as the settings file holds them, whatever an older build, another
// program or a damaged disk left there: the input is the file (any property list read as the
// settings file's reader does). A Store made over it takes what it can and writes back what it
// migrates; from then on the storage decodes as the Store holds it, a Store made afresh holds
// the same and writes nothing but what every start writes, and the file written from the
// storage reads back the same. The Store's answers for a link hold together with what it holds.
#include "FuzzSupport.h"

#include "formats/PlistFile.h"
#include "kit/InMemoryStorage.h"
#include "kit/Store.h"
#include "kit/StoreKeys.h"

using namespace Qt::StringLiterals;
using corvane::BrowserProfile;
using corvane::fuzz::check;
using corvane::InMemoryStorage;
using corvane::Store;

namespace {

void checkSame(const Store::Fields& a, const Store::Fields& b) {
    check(a.browserProfiles == b.browserProfiles);
    check(a.hiddenProfiles == b.hiddenProfiles);
    check(a.defaultNewWindow == b.defaultNewWindow);
    check(a.pinned == b.pinned);
    check(a.privateSites == b.privateSites);
    check(a.appPins == b.appPins);
    check(a.siteChoices == b.siteChoices);
    check(a.domainChoices == b.domainChoices);
    check(a.appChoices == b.appChoices);
    check(a.lastProfile == b.lastProfile);
    check(a.promptModifier == b.promptModifier);
    check(a.unwrapsLinks == b.unwrapsLinks);
    check(a.opensUnwrappedLinks == b.opensUnwrappedLinks);
    check(a.stripsTracking == b.stripsTracking);
}

Store::Fields fieldsOf(const Store& store) {
    return {store.browserProfiles(), store.hiddenProfiles(), store.defaultNewWindow(), store.pinned(),
            store.privateSites(), store.appPins(), store.siteChoices(), store.domainChoices(),
            store.appChoices(), store.lastProfile(), store.promptModifier(), store.unwrapsLinks(),
            store.opensUnwrappedLinks(), store.stripsTracking()};
}

void checkAnswers(const Store& store) {
    for (const BrowserProfile& profile : store.profiles())
        check(!store.hiddenProfiles().contains(profile.id()) && store.profile(profile.id()));
    for (const QString& site : store.privateSites())
        check(store.pinned().contains(site));
    const QStringList links{u"https://www.github.com/corvane"_s, u"https://news.example.co.uk/a?b=c"_s,
                            u"mailto:someone@example.org"_s};
    QStringList keys = store.pinned().keys() + store.siteChoices().keys();
    for (const QString& key : keys.mid(0, 4))
        keys.append(u"https://"_s + key + u"/"_s);
    for (const QString& text : links + keys) {
        const auto url = corvane::Url::fromString(text);
        if (!url)
            continue;
        for (const std::optional<QString>& app : {std::optional<QString>(), std::optional<QString>(u"org.gnome.Evolution"_s)}) {
            const auto title = std::optional<QString>(u"Work — Inbox"_s);
            if (const auto pinned = store.pinnedChoice(*url, app, title))
                check(store.profile(pinned->profile.id()).has_value());
            const auto grounded = store.groundedSuggestion(*url, app, title);
            const auto suggested = store.suggestion(*url, app, title);
            check(!grounded || suggested == grounded);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto values = corvane::plist::parseDictionary(corvane::fuzz::bytesOf(data, size).toByteArray());
    if (!values)
        return 0;
    InMemoryStorage storage(*values);
    const QStringList defaultBrowsers{corvane::BrowserProfile::chromeBrowserID};
    const Store store(storage, defaultBrowsers);
    const Store::Fields held = fieldsOf(store);
    checkSame(Store::decode(storage).fields, held);
    check(Store::decode(storage).currentFormat);
    checkAnswers(store);

    storage.clearWrites();
    const Store again(storage, defaultBrowsers);
    checkSame(fieldsOf(again), held);
    check(again.enabledBrowsers() == store.enabledBrowsers());
    // Every start writes the last profile back (and removes one of another type); nothing else.
    check(storage.writes() == QStringList{corvane::storekeys::lastProfile});

    const auto reread = corvane::plist::parseDictionary(corvane::plist::toXml(storage.values()));
    check(reread.has_value());
    InMemoryStorage fromFile(*reread);
    const Store::Decoded decoded = Store::decode(fromFile);
    checkSame(decoded.fields, held);
    check(decoded.enabledBrowsers.value_or(defaultBrowsers) == store.enabledBrowsers());
    return 0;
}
