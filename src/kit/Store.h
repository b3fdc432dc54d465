#pragma once

#include "kit/AppPin.h"
#include "kit/BrowserProfile.h"
#include "kit/KeyValueStorage.h"
#include "kit/Pin.h"
#include "kit/SuggestionReason.h"
#include "kit/Url.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace corvane {

// Everything Corvane remembers between runs. Each field is observable and written through to
// the storage at once, one key per field; assigning a value equal to the current one neither
// notifies nor writes.
class Store final : public QObject {
    Q_OBJECT
public:
    using ProfileLists = QMap<QString, QList<BrowserProfile>>;
    using TextMap = QMap<QString, QString>;

    static constexpr qint64 formatVersion = 2;

    // Enables Safari alone until the storage holds a list of its own.
    explicit Store(KeyValueStorage& defaults, QObject* parent = nullptr);
    // Enables the given browsers until the storage holds a list of its own; the default is
    // not written, so a later launch can choose another.
    Store(KeyValueStorage& defaults, QStringList defaultEnabledBrowsers, QObject* parent = nullptr);

    // What the Store holds besides the enabled browsers (whose absence from the storage means
    // the creator's default).
    struct Fields {
        ProfileLists browserProfiles;
        QSet<QString> hiddenProfiles;
        bool defaultNewWindow = false;
        TextMap pinned;
        QSet<QString> privateSites;
        QSet<AppPin> appPins;
        TextMap siteChoices;
        TextMap domainChoices;
        TextMap appChoices;
        std::optional<QString> lastProfile;
        std::optional<QString> promptModifier;
        bool unwrapsLinks = true;
        bool opensUnwrappedLinks = false;
        bool stripsTracking = false;
    };
    // The fields as a storage holds them, decoded ahead of a Store: the settings file is read on
    // a thread while the app starts, and its values are decoded there too.
    struct Decoded {
        std::optional<QStringList> enabledBrowsers;
        Fields fields;
        bool currentFormat = false; // else migrated as the Store loads
    };
    // Touches nothing but the values, so it may run on any thread.
    static Decoded decode(const KeyValueStorage& values);
    // A Store of what `decoded` decoded from these very `defaults`.
    Store(KeyValueStorage& defaults, QStringList defaultEnabledBrowsers, Decoded decoded,
          QObject* parent = nullptr);

    KeyValueStorage& defaults() const { return defaults_; }

    // Reads every field again from the storage (another process changed the file) and tells
    // the observers of each field that changed.
    void reload();

    const QStringList& enabledBrowsers() const { return enabledBrowsers_; }
    void setEnabledBrowsers(const QStringList& value);

    // Changed only through setProfiles() and the format migration.
    const ProfileLists& browserProfiles() const { return fields_.browserProfiles; }

    const QSet<QString>& hiddenProfiles() const { return fields_.hiddenProfiles; }
    void setHiddenProfiles(const QSet<QString>& value);

    bool defaultNewWindow() const { return fields_.defaultNewWindow; }
    void setDefaultNewWindow(bool value);

    const TextMap& pinned() const { return fields_.pinned; }
    void setPinned(const TextMap& value);

    // The sites of `pinned` whose rule opens a private window. A site whose rule goes is
    // dropped from here with it.
    const QSet<QString>& privateSites() const { return fields_.privateSites; }
    void setPrivateSites(const QSet<QString>& value);

    const QSet<AppPin>& appPins() const { return fields_.appPins; }
    void setAppPins(const QSet<AppPin>& value);

    const TextMap& siteChoices() const { return fields_.siteChoices; }
    void setSiteChoices(const TextMap& value);

    const TextMap& domainChoices() const { return fields_.domainChoices; }
    void setDomainChoices(const TextMap& value);

    const TextMap& appChoices() const { return fields_.appChoices; }
    void setAppChoices(const TextMap& value);

    const std::optional<QString>& lastProfile() const { return fields_.lastProfile; }
    void setLastProfile(const std::optional<QString>& value);

    // The modifier key the user holds while clicking a link to get the prompt, by its stored
    // name ("alt", "super"…); none: the desktop's default.
    const std::optional<QString>& promptModifier() const { return fields_.promptModifier; }
    void setPromptModifier(const std::optional<QString>& value);

    // Whether a link from a known redirector (mail and chat wrap links in them) is replaced by
    // the link it carries before it is routed. On unless turned off.
    bool unwrapsLinks() const { return fields_.unwrapsLinks; }
    void setUnwrapsLinks(bool value);

    // Whether an unwrapped link opens as the link inside, skipping the check the redirector
    // makes at the click; else it opens as it came, and only its routing goes by the link
    // inside. Off unless turned on.
    bool opensUnwrappedLinks() const { return fields_.opensUnwrappedLinks; }
    void setOpensUnwrappedLinks(bool value);

    // Whether parameters that only track (fbclid, gclid…) are taken off a link before it is
    // routed. Off unless turned on.
    bool stripsTracking() const { return fields_.stripsTracking; }
    void setStripsTracking(bool value);

    // Takes a browser's freshly read profile list; an equal list changes nothing.
    void setProfiles(const QList<BrowserProfile>& profiles, const QString& browserID);
    // The visible profiles: the enabled browsers' lists in order, hidden profiles left out.
    QList<BrowserProfile> profiles() const;
    // Any known profile with that id, enabled or not, hidden or not.
    std::optional<BrowserProfile> profile(const QString& withID) const;
    // The profile's detail, but only when another profile of its browser shares its name.
    std::optional<QString> distinguishingDetail(const BrowserProfile& profile) const;

    // Rules, suggestion and remembered choices.

    struct PinnedChoice {
        Pin pin;
        BrowserProfile profile;
        bool privateWindow = false; // a site rule marked private
    };

    // The lower-cased ASCII host (internationalized names as "xn--") without one leading
    // "www." (unless that is all of it); nothing for a URL without a host.
    static std::optional<QString> siteKey(const Url& url);
    // The registrable part of a site key: its last two labels, or three under a known
    // second-level label such as "co.uk".
    static QString domainKey(const QString& siteKey);

    // The name of the one visible profile that the window title names.
    std::optional<QString> profileName(const std::optional<QString>& inTitle) const;
    // The rule that opens this link without asking, and the profile it leads to.
    std::optional<PinnedChoice> pinnedChoice(const Url& url, const std::optional<QString>& sourceApplicationID,
                                             const std::optional<QString>& sourceWindowTitle) const;
    // The profile the prompt preselects: rule, window title, site, domain, app, last, first.
    std::optional<BrowserProfile> suggestion(const Url& url, const std::optional<QString>& sourceApplicationID,
                                             const std::optional<QString>& sourceWindowTitle) const;
    // The same without the last resort: none where nothing (no rule, title or earlier choice)
    // stands behind a profile, so the prompt doesn't call the first row "Suggested".
    std::optional<BrowserProfile> groundedSuggestion(const Url& url,
                                                     const std::optional<QString>& sourceApplicationID,
                                                     const std::optional<QString>& sourceWindowTitle) const;
    struct GroundedSuggestion {
        BrowserProfile profile;
        SuggestionReason reason;
    };
    std::optional<GroundedSuggestion> groundedSuggestionWithReason(
        const Url& url, const std::optional<QString>& sourceApplicationID,
        const std::optional<QString>& sourceWindowTitle) const;
    // Remembers a choice made in the prompt and adds the rules the user asked for. A private
    // open remembers no choice: only a site rule the user asked for is added, marked private
    // (an app rule has no private form, so none is made).
    void record(const Url& url, const std::optional<QString>& sourceApplicationID,
                const std::optional<QString>& sourceWindowTitle, const BrowserProfile& profile,
                bool always, bool alwaysFromApp, bool privateWindow = false);
    bool contains(const Pin& pin) const;
    void forget(const Pin& pin);
    bool hasHistory() const;
    void forgetHistory();

Q_SIGNALS:
    void enabledBrowsersChanged();
    void browserProfilesChanged();
    void hiddenProfilesChanged();
    void defaultNewWindowChanged();
    void pinnedChanged();
    void privateSitesChanged();
    void appPinsChanged();
    void siteChoicesChanged();
    void domainChoicesChanged();
    void appChoicesChanged();
    void lastProfileChanged();
    void promptModifierChanged();
    void unwrapsLinksChanged();
    void opensUnwrappedLinksChanged();
    void stripsTrackingChanged();

private:
    // Sets a field to `value` unless they are equal, then writes it through and tells its
    // observers: every setter's one path.
    template <class T, class Write>
    void assign(T& field, const T& value, Write write, void (Store::*changed)()) {
        if (value == field)
            return;
        field = value;
        write();
        Q_EMIT(this->*changed)();
    }

    void load(Decoded decoded);
    void migrateFromVersion1();

    void addAppPin(const QString& appID, const BrowserProfile& profile);
    QStringList candidateIDs(const Url& url, const std::optional<QString>& sourceApplicationID) const;

    void writeEnabledBrowsers();
    void writeBrowserProfiles();
    void writeHiddenProfiles();
    void writePrivateSites();
    void writeAppPins();
    void writeTextMap(const TextMap& map, const QString& key);
    void writeLastProfile();

    KeyValueStorage& defaults_;
    QStringList defaultEnabledBrowsers_;
    QStringList enabledBrowsers_;
    Fields fields_;
};

} // namespace corvane
