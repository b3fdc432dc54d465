#include "platform/linux/DesktopEntry.h"

#include "platform/linux/Xdg.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QStringTokenizer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

// Unescapes a value of the "string" type: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        default: out += u'\\'; out += value[i]; break;
        }
    }
    return out;
}

} // namespace

QString DesktopEntry::quotedExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u"\\"_s, u"\\\\"_s);
    quoted.replace(u"%"_s, u"%%"_s);
    return quoted;
}

bool DesktopEntry::needsNoQuoting(const QString& argument) {
    if (argument.isEmpty())
        return false;
    return std::all_of(argument.cbegin(), argument.cend(), [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || u"/._+-,:@="_s.contains(c));
    });
}

QString DesktopEntry::execProgram(const QString& program) {
    return needsNoQuoting(program) ? program : quotedExecArgument(program);
}

QStringList DesktopEntry::searchFolders() {
    QStringList folders{xdg::dataHome() + u"/applications"_s};
    for (const QString& dir : xdg::dataDirs())
        folders.append(dir + u"/applications"_s);
    return folders;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& id) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Decoded at once and walked line by line as views: the start's index reads every entry,
    // and a line read, decoded and trimmed on its own cost more than the rest of the reading.
    QByteArray bytes = file.readAll();
    // As a text-mode read would: every carriage return goes.
    if (bytes.contains('\r'))
        bytes.removeIf([](char c) { return c == '\r'; });
    const QString decoded = QString::fromUtf8(bytes);
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inMain = false;
    bool isApplication = false;
    QStringList actions; // as Actions lists them
    struct Action {
        QString name;
        QString exec;
    };
    QHash<QString, Action> actionGroups;
    QString inAction; // the action whose group the line is in; empty: none
    for (const QStringView rawLine : QStringTokenizer(decoded, u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]";
            const QStringView actionHead = u"[Desktop Action ";
            inAction = line.startsWith(actionHead) && line.endsWith(u']')
                           ? line.mid(actionHead.size(), line.size() - actionHead.size() - 1).toString()
                           : QString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        // Most lines are translations (Name[de]=...), read by no one here: they are passed over
        // before their value is unescaped, which was most of the index's time at start.
        const bool wanted = inAction.isEmpty()
                              ? inMain && (key == u"Actions" || key == u"Type" || key == u"Name" ||
                                           key == u"Icon" || key == u"Exec" ||
                                           key == u"StartupWMClass" || key == u"Hidden")
                              : key == u"Name" || key == u"Exec";
        if (!wanted)
            continue;
        const QString value = unescapeValue(line.mid(eq + 1).trimmed().toString());
        if (!inAction.isEmpty()) {
            // The first of each key counts, as in the main group.
            Action& action = actionGroups[inAction];
            if (key == u"Name"_s && action.name.isEmpty())
                action.name = value;
            else if (key == u"Exec"_s && action.exec.isEmpty())
                action.exec = value;
            continue;
        }
        if (!inMain)
            continue;
        if (key == u"Actions"_s)
            actions = value.split(u';', Qt::SkipEmptyParts);
        else if (key == u"Type"_s)
            isApplication = value == u"Application"_s;
        else if (key == u"Name"_s)
            entry.name = value;
        else if (key == u"Icon"_s)
            entry.icon = value;
        else if (key == u"Exec"_s)
            entry.exec = value;
        else if (key == u"StartupWMClass"_s)
            entry.startupWMClass = value;
        else if (key == u"Hidden"_s)
            entry.hidden = value == u"true"_s;
    }
    if (!isApplication)
        return std::nullopt;
    // Browsers name the action "new-private-window"; its Name says "Private" or "Incognito"
    // (Edge's "InPrivate"), its Exec carries the switch. Only listed actions count.
    const auto saysPrivate = [](const QString& text) {
        return text.contains(u"private"_s, Qt::CaseInsensitive) ||
               text.contains(u"incognito"_s, Qt::CaseInsensitive);
    };
    for (const QString& listed : std::as_const(actions)) {
        const auto found = actionGroups.constFind(listed.trimmed());
        if (found == actionGroups.constEnd() || found->exec.isEmpty())
            continue;
        if (saysPrivate(found.key()) || saysPrivate(found->name) || saysPrivate(found->exec)) {
            entry.privateWindowExec = found->exec;
            break;
        }
    }
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::privateWindowAction() const {
    if (privateWindowExec.isEmpty())
        return std::nullopt;
    DesktopEntry action = *this;
    action.exec = privateWindowExec;
    action.privateWindowExec.clear();
    return action;
}

std::optional<DesktopEntry> DesktopEntry::find(const QString& id) {
    if (id.isEmpty() || id.contains(u"..") || id.startsWith(u'/'))
        return std::nullopt;
    for (const QString& folder : searchFolders()) {
        QStringList candidates{folder + u'/' + id};
        // "vendor-app.desktop" may be stored as "vendor/app.desktop".
        for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
            QString nested = id;
            nested[dash] = u'/';
            candidates.append(folder + u'/' + nested);
        }
        for (const QString& path : candidates) {
            if (!QFile::exists(path))
                continue;
            auto entry = read(path, id);
            // An entry earlier in the search path hides later ones, even a hidden one.
            if (!entry || entry->hidden)
                return std::nullopt;
            return entry;
        }
    }
    return std::nullopt;
}

QList<DesktopEntry> DesktopEntry::all() {
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& folder : searchFolders()) {
        // The suffix is checked by hand: a name filter would compile a regular expression,
        // which loads PCRE and its JIT into the instance for this alone.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(u".desktop"_s))
                continue;
            QString id = path.mid(folder.size() + 1);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (auto entry = read(path, id); entry && !entry->hidden)
                entries.append(*entry);
        }
    }
    return entries;
}

std::optional<QStringList> DesktopEntry::splitExec(const QString& exec) {
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool hasToken = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size() &&
                       QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            hasToken = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasToken)
                args.append(current);
            current.clear();
            hasToken = false;
        } else {
            current += c;
            hasToken = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (hasToken)
        args.append(current);
    if (args.isEmpty())
        return std::nullopt;
    return args;
}

namespace {

bool isLinkCode(const QString& token) {
    return token == u"%u"_s || token == u"%U"_s || token == u"%f"_s || token == u"%F"_s;
}

} // namespace

bool DesktopEntry::putsLinkInsideArgument() const {
    const auto tokens = splitExec(exec);
    if (!tokens)
        return false;
    for (const QString& token : *tokens) {
        if (token.size() <= 2)
            continue;
        for (qsizetype i = 0; i + 1 < token.size(); ++i) {
            if (token[i] != u'%')
                continue;
            if (QStringView(u"uUfF").contains(token[i + 1]))
                return true;
            ++i; // "%%" and other codes
        }
    }
    return false;
}

QList<QStringList> DesktopEntry::commandLines(const QStringList& urls,
                                              const QStringList& extra) const {
    const auto split = splitExec(exec);
    if (!split)
        return {};
    const QStringList& tokens = *split;
    // Whatever is handed over (the links, or switches with the link among them) must reach the
    // program as arguments of their own. A link code inside a longer argument (as in
    // sh -c "open %u", or --app=%u) breaks the rules: filling it in could run the link as a
    // command, and anything put elsewhere would reach the script, not the browser, and be lost.
    if ((!urls.isEmpty() || !extra.isEmpty()) && putsLinkInsideArgument())
        return {};

    // The first link code is the place of the links: %u and %f take one (a command per link),
    // %U and %F all of them. A link code is expanded once: any later one gets nothing, so no
    // link is opened twice.
    qsizetype linkAt = -1;
    for (qsizetype i = 0; i < tokens.size() && linkAt < 0; ++i) {
        if (isLinkCode(tokens[i]))
            linkAt = i;
    }
    const bool takesOne = linkAt >= 0 && (tokens[linkAt] == u"%u"_s || tokens[linkAt] == u"%f"_s);

    // Our arguments go just before the links: a browser reads its switches before the pages
    // to open, and with a Flatpak's file forwarding ("@@u %U @@") they must stay outside the
    // forwarded section, after the app id, to reach the browser at all.
    qsizetype extraAt = tokens.size();
    if (linkAt >= 0)
        extraAt = linkAt > 0 && (tokens[linkAt - 1] == u"@@u"_s || tokens[linkAt - 1] == u"@@"_s)
                      ? linkAt - 1
                      : linkAt;

    auto expand = [&](const QStringList& given) {
        QStringList out;
        for (qsizetype index = 0; index < tokens.size(); ++index) {
            const QString& token = tokens[index];
            if (index == extraAt)
                out.append(extra);
            if (isLinkCode(token)) {
                if (index == linkAt)
                    out.append(takesOne ? given.mid(0, 1) : given);
            } else if (token == u"%i"_s) {
                if (!icon.isEmpty())
                    out << u"--icon"_s << icon;
            } else if (token == u"%c"_s) {
                out.append(name);
            } else if (token == u"%k"_s) {
                out.append(path);
            } else {
                // Other field codes are removed; "%%" is a percent sign.
                QString plain;
                for (qsizetype i = 0; i < token.size(); ++i) {
                    if (token[i] == u'%' && i + 1 < token.size()) {
                        if (token[i + 1] == u'%')
                            plain += u'%';
                        ++i;
                        continue;
                    }
                    plain += token[i];
                }
                out.append(plain);
            }
        }
        if (extraAt == tokens.size())
            out.append(extra);
        if (linkAt < 0)
            out.append(given);
        return out;
    };

    QList<QStringList> lines;
    if (takesOne && urls.size() > 1) {
        for (const QString& url : urls)
            lines.append(expand({url}));
    } else {
        lines.append(expand(urls));
    }
    return lines;
}

} // namespace corvane::linux_desktop
