#pragma once

#include "kit/AppPin.h"
#include "kit/Store.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <expected>
#include <optional>

namespace corvane {

// What of the Store moves to another machine or account: the rules, the remembered choices and
// the options, as a readable JSON file. Profile lists are not in it (each machine reads its
// own browsers); a profile id this machine doesn't know is kept as it is.
struct PortableSettings {
    static constexpr qint64 formatVersion = 1;

    // None while the machine's own default holds (every installed browser, say): a list is
    // written only once the user chose one.
    std::optional<QStringList> enabledBrowsers;
    // The browsers enabled here while `enabledBrowsers` is none (the machine's default), as
    // `of` found them: what a merge joins the file's list to. Never written out.
    QStringList browsersInUse;
    QSet<QString> hiddenProfiles;
    bool defaultNewWindow = false;
    std::optional<QString> promptModifier;
    bool unwrapsLinks = true;
    bool opensUnwrappedLinks = false;
    bool stripsTracking = false;

    Store::TextMap siteRules; // site key → profile id
    QSet<QString> privateSites;
    QSet<AppPin> appRules;

    Store::TextMap siteChoices;
    Store::TextMap domainChoices;
    Store::TextMap appChoices;
    std::optional<QString> lastProfile;

    // The names of the profiles it names, as the machine that wrote it knew them: for people
    // reading the file and for telling what an import changes; never taken in.
    Store::TextMap profileNames;

    static PortableSettings of(const Store& store);
    // Indented JSON with its keys in order, so that two exports of the same settings are equal.
    QByteArray toJson() const;
    // The settings a file holds, or why it is refused (a sentence naming the first fault).
    static std::expected<PortableSettings, QString> fromJson(const QByteArray& bytes);

    // Puts these settings in `store`: every field is assigned, so an equal one changes nothing.
    void applyTo(Store& store) const;

    // All but `profileNames`.
    bool sameSettings(const PortableSettings& other) const;

    // The most rules and remembered choices (site and app rules, site, domain and app choices,
    // together) that an import leaves: a file beyond it is refused whole, and so is a merge
    // that would go beyond it. A heavy user has some 1,000 rules and 10,000 choices, a settings
    // file of about 1 MB; this is nine times as many entries, kept well inside the 16 MB a
    // settings file may be (about 8 MB of them at the lengths sites and profile ids have), and
    // few enough for every link and the Rules tab to stay as quick as with a handful.
    static constexpr qsizetype maxEntries = 100'000;
    qsizetype entries() const;
    // Why these settings hold more than an import may leave (a sentence), or nothing.
    std::optional<QString> beyondBound() const;
};

enum class ImportMode {
    Merge,   // the file's rules, choices, browsers and hidden profiles join the current ones
    Replace, // the file's settings replace the current ones whole
};

// What `current` becomes once `incoming` is taken in.
PortableSettings importedSettings(const PortableSettings& current, const PortableSettings& incoming,
                                  ImportMode mode);

// Lines telling a person what goes from `current` to `next`: each section's count, its rules
// one per line (the first few of a long list), the options that change, and the profiles named
// that `store` doesn't know. Empty when nothing changes.
QStringList describeChanges(const PortableSettings& current, const PortableSettings& next, const Store& store);

// An import of settings read from a file (`fromJson`) into `store`, in two steps: what it would
// change, a line each (none when nothing), then the import itself. Each says why not (a
// sentence) when the import would go beyond the bound; nothing is then changed.
std::expected<QStringList, QString> importPreview(const Store& store, const PortableSettings& incoming, ImportMode mode);
std::expected<void, QString> importInto(Store& store, const PortableSettings& incoming, ImportMode mode);

} // namespace corvane
