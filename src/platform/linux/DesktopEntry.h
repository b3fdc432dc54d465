#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::linux_desktop {

// One application's desktop entry (the [Desktop Entry] group of a .desktop file).
struct DesktopEntry {
    QString id;    // such as "google-chrome.desktop"
    QString path;  // the file it was read from
    QString name;
    QString icon;
    QString exec;
    QString startupWMClass;
    bool hidden = false;  // Hidden=true or NoDisplay entries still open links; only Hidden hides
    // The Exec of the entry's own action for a private window (a [Desktop Action] listed in
    // Actions whose id, Name or Exec says "private" or "incognito"); empty when it has none.
    QString privateWindowExec;

    static std::optional<DesktopEntry> read(const QString& path, const QString& id);

    // The folders searched for entries, most important first: $XDG_DATA_HOME/applications,
    // then each of $XDG_DATA_DIRS/applications.
    static QStringList searchFolders();
    // The entry with this id from the first folder that has it ("a-b.desktop" may also live in
    // a subfolder "a/b.desktop").
    static std::optional<DesktopEntry> find(const QString& id);
    // Every visible entry, each id once.
    static QList<DesktopEntry> all();

    // The command lines for opening the entry: the Exec field split into arguments as the
    // desktop-entry rules say (no shell involved), field codes expanded. `urls` fill the first
    // of %u/%U/%f/%F (a later one gets nothing); one command per URL when that takes a single
    // one. Extra arguments (a browser's switches, and the link when it is handed over with
    // them) come just before the links (before a Flatpak's "@@u %U @@" section), or at the end,
    // then the links, when the entry names no place for them. Every launch takes this one path.
    // Nothing is returned for an entry without a usable Exec, nor for one that puts a link
    // inside a longer argument when anything at all is handed to it.
    QList<QStringList> commandLines(const QStringList& urls, const QStringList& extra) const;
    // The entry as its private-window action starts it: the same entry with that action's
    // Exec, so its command is built by the same rules; none when the entry has no such action.
    std::optional<DesktopEntry> privateWindowAction() const;
    // Whether Exec puts a link code inside a longer argument (sh -c "open %u", --app=%u), where
    // no link may go.
    bool putsLinkInsideArgument() const;

    // One argument quoted for an Exec line, as the desktop-entry rules ask, and escaped as a
    // string value ("%" doubled), so that splitExec gives it back unchanged.
    static QString quotedExecArgument(const QString& argument);
    // The program as the first word of an Exec line: as it is when it holds only characters
    // that need no quoting, since launchers such as xdg-open's generic path take that word
    // literally, quotes and all; quoted otherwise. `launchable` (ownProgramLink) avoids that.
    static QString execProgram(const QString& program);
    // Whether an argument holds nothing the desktop-entry rules reserve (nor "%"), so that it
    // stands in an Exec line as it is.
    static bool needsNoQuoting(const QString& argument);

    // Exec split into arguments, quoting and escapes resolved, field codes left in place.
    static std::optional<QStringList> splitExec(const QString& exec);
};

} // namespace corvane::linux_desktop
