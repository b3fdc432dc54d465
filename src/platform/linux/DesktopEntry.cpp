#include "platform/linux/DesktopEntry.h"

#include "platform/linux/Xdg.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inMain = false;
    bool isApplication = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]"_s;
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        if (key == u"Type"_s)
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
    return entry;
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

QList<QStringList> DesktopEntry::commandLines(const QStringList& urls,
                                              const QStringList& extra) const {
    const auto split = splitExec(exec);
    if (!split)
        return {};
    const QStringList& tokens = *split;
    const bool takesOne = tokens.contains(u"%u"_s) || tokens.contains(u"%f"_s);
    const bool takesMany = tokens.contains(u"%U"_s) || tokens.contains(u"%F"_s);
    // A link code inside a longer argument (as in sh -c "open %u") breaks the rules; filling
    // it in could run the link as a command, and leaving the link out would lose it.
    if (!urls.isEmpty()) {
        for (const QString& token : tokens) {
            if (token.size() <= 2)
                continue;
            for (qsizetype i = 0; i + 1 < token.size(); ++i) {
                if (token[i] != u'%')
                    continue;
                if (QStringView(u"uUfF").contains(token[i + 1]))
                    return {};
                ++i;  // "%%" and other codes
            }
        }
    }

    // Our arguments go just before the links: a browser reads its switches before the pages
    // to open, and with a Flatpak's file forwarding ("@@u %U @@") they must stay outside the
    // forwarded section, after the app id, to reach the browser at all.
    qsizetype extraAt = tokens.size();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == u"%u"_s || tokens[i] == u"%U"_s || tokens[i] == u"%f"_s ||
            tokens[i] == u"%F"_s) {
            extraAt = i > 0 && (tokens[i - 1] == u"@@u"_s || tokens[i - 1] == u"@@"_s) ? i - 1 : i;
            break;
        }
    }

    auto expand = [&](const QStringList& given) {
        QStringList out;
        for (qsizetype index = 0; index < tokens.size(); ++index) {
            const QString& token = tokens[index];
            if (index == extraAt)
                out.append(extra);
            if (token == u"%u"_s || token == u"%f"_s) {
                if (!given.isEmpty())
                    out.append(given.first());
            } else if (token == u"%U"_s || token == u"%F"_s) {
                out.append(given);
            } else if (token == u"%i"_s) {
                if (!icon.isEmpty())
                    out << u"--icon"_s << icon;
            } else if (token == u"%c"_s) {
                out.append(name);
            } else if (token == u"%k"_s) {
                out.append(path);
            } else {
                // Field codes inside a longer argument are removed, never filled in: that is
                // how a link could end up inside, say, an "sh -c" script.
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
        if (!takesOne && !takesMany)
            out.append(given);
        return out;
    };

    QList<QStringList> lines;
    if (takesOne && !takesMany && urls.size() > 1) {
        for (const QString& url : urls)
            lines.append(expand({url}));
    } else {
        lines.append(expand(urls));
    }
    return lines;
}

} // namespace corvane::linux_desktop
