#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// How Safari words its File menu in one language: a profile's item is prefix + name + suffix
// ("New Work Window"), and the private-window item has a title of its own. Corvane reads
// Safari's profiles from those titles and presses the items to open a profile's window.
struct SafariMenuText {
    QString prefix;
    QString suffix;
    QString privateWindowTitle;

    // Where Safari keeps its translations.
    inline static const QString defaultFrameworkPath =
        QStringLiteral("/System/Library/PrivateFrameworks/Safari.framework");

    // "New %@ Window" and "New Private Window".
    static const SafariMenuText& english();

    // Splits the format around its first placeholder ("%@" or a positional "%1$@");
    // nothing when the format has none.
    static std::optional<SafariMenuText> fromFormat(const QString& profileWindowFormat,
                                                    const QString& privateWindowTitle);
    // From one of Safari's translation tables (English key → translated text); nothing
    // unless it has both "New %@ Window" and "New Private Window".
    static std::optional<SafariMenuText> fromStrings(const QMap<QString, QString>& strings);

    QString menuTitle(const QString& profileName) const;
    // The profile name in a menu item's title; nothing for the private-window item, for
    // titles of another shape and where the name would be empty. Prefix and suffix must end
    // and start on whole user-perceived characters of the title.
    std::optional<QString> profileName(const QString& menuTitle) const;
    // The names in the titles, in order, each once.
    QStringList profiles(const QStringList& menuTitles) const;

    // The wording that fits a File menu. English wins outright when its private-window item
    // is there; otherwise English and the translations from `localized` (asked only then)
    // compete: those whose private-window item is present, if any, and among them the one
    // that finds the most profile names, then the one with the longer prefix and suffix,
    // then the earlier one.
    static SafariMenuText matching(const QStringList& menuTitles,
                                   const std::function<QList<SafariMenuText>()>& localized);

    // Safari's translations, read from `<frameworkPath>/Resources/<language>.lproj/
    // Localizable.strings` (or `<frameworkPath>/<language>.lproj/...` for a flat bundle), in
    // the order of the language folders' names. Tables that are not property lists of texts,
    // or lack the two keys, are left out. Nothing when the folder cannot be read.
    static std::optional<QList<SafariMenuText>> loadLocalized(const QString& frameworkPath);
    // loadLocalized(defaultFrameworkPath), read once per process on first use (thread-safe);
    // an unreadable folder gives an empty list, and `whenUnreadable` is told, that one time.
    static const QList<SafariMenuText>& localizedMenuTexts(const std::function<void()>& whenUnreadable = {});

    friend bool operator==(const SafariMenuText&, const SafariMenuText&) = default;
};

} // namespace corvane
