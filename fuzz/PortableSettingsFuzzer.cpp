// A settings export taken in (`corvane --import-settings`): JSON from another machine, or from
// anyone. A file that is refused says why. One that is read writes back as the same settings,
// and the same file. Taken into a Store in use, by merging or by replacing: what the import
// tells the user is empty exactly when nothing changes, the Store then holds what it was
// told, and a Store reading that storage afresh, and a file exported from it, hold it too.
#include "FuzzSupport.h"

#include "kit/InMemoryStorage.h"
#include "kit/PortableSettings.h"
#include "kit/Store.h"

using namespace Qt::StringLiterals;
using corvane::fuzz::check;
using corvane::ImportMode;
using corvane::PortableSettings;
using corvane::Store;

namespace {

const QString chrome = corvane::BrowserProfile::chromeBrowserID;

// A Store in use: profiles, rules, choices and options away from their defaults.
void use(Store& store) {
    store.setProfiles({{chrome, u"Default"_s, u"Work"_s, {}}, {chrome, u"Profile 1"_s, u"Home"_s, {}}}, chrome);
    store.setEnabledBrowsers({chrome});
    store.setHiddenProfiles({chrome + u":Profile 1"_s});
    store.setPromptModifier(u"alt"_s);
    store.setPinned({{u"github.com"_s, chrome + u":Default"_s}, {u"bank.example"_s, chrome + u":Profile 1"_s}});
    store.setPrivateSites({u"bank.example"_s});
    store.setAppPins({corvane::AppPin{u"thunderbird.desktop"_s, chrome + u":Default"_s}});
    store.setSiteChoices({{u"news.example"_s, chrome + u":Profile 1"_s}});
    store.setLastProfile(chrome + u":Default"_s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = PortableSettings::fromJson(corvane::fuzz::bytesOf(data, size).toByteArray());
    if (!read) {
        check(!read.error().isEmpty());
        return 0;
    }
    const QByteArray json = read->toJson();
    const auto again = PortableSettings::fromJson(json);
    check(again && again->sameSettings(*read) && again->toJson() == json);

    for (const ImportMode mode : {ImportMode::Merge, ImportMode::Replace}) {
        corvane::InMemoryStorage storage;
        Store store(storage, {});
        use(store);
        const PortableSettings current = PortableSettings::of(store);
        const PortableSettings next = corvane::importedSettings(current, *read, mode);
        check(corvane::describeChanges(current, next, store).isEmpty() == next.sameSettings(current));

        next.applyTo(store);
        const PortableSettings held = PortableSettings::of(store);
        check(held.sameSettings(next));
        const Store reread(storage, {});
        check(PortableSettings::of(reread).sameSettings(next));
        const auto exported = PortableSettings::fromJson(held.toJson());
        check(exported && exported->sameSettings(next));
    }
    return 0;
}
