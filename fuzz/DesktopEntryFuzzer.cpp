// Desktop entries, which any package or user may install: the input's first field (up to its
// first NUL) is the file. For an entry read, the commands that open links in it (and in its
// private-window action) hand each link and each switch of ours over as an argument of its
// own, once per command, the switches before the links, or open nothing. The input's further
// fields are a program and its arguments, written as Corvane writes its own entry's Exec line:
// that entry read back starts exactly them.
#include "FuzzSupport.h"

#include "platform/linux/DesktopEntry.h"

using namespace Qt::StringLiterals;
using corvane::fuzz::check;
using corvane::linux_desktop::DesktopEntry;

namespace {

// Where each of `given` (links or switches) stands in `line`: an argument of its own, once;
// -1 for none. Never inside another argument.
qsizetype placeOf(const QStringList& line, const QString& given) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == given) {
            check(at < 0);
            at = i;
        } else {
            check(!line[i].contains(given));
        }
    }
    return at;
}

void checkCommands(const DesktopEntry& entry, const QStringList& urls, const QStringList& extra) {
    const QList<QStringList> lines = entry.commandLines(urls, extra);
    if (lines.isEmpty()) {
        check(!DesktopEntry::splitExec(entry.exec) ||
              ((!urls.isEmpty() || !extra.isEmpty()) && entry.putsLinkInsideArgument()));
        return;
    }
    check(lines.size() == 1 || lines.size() == urls.size());
    QStringList opened;
    for (const QStringList& line : lines) {
        qsizetype lastExtra = -1;
        for (const QString& argument : extra) {
            const qsizetype at = placeOf(line, argument);
            check(at > lastExtra);
            lastExtra = at;
        }
        for (const QString& url : urls) {
            const qsizetype at = placeOf(line, url);
            if (at >= 0) {
                check(at > lastExtra);
                opened.append(url);
            }
        }
    }
    check(opened == urls);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = corvane::fuzz::scratchPath(u"entry.desktop"_s);
    const QByteArrayView input = corvane::fuzz::bytesOf(data, size);
    const QList<QByteArrayView> fields = corvane::fuzz::fields(input);
    corvane::fuzz::writeFile(path, fields[0]);
    const auto entry = DesktopEntry::read(path, u"fuzz.desktop"_s);
    QFile::remove(path);
    if (entry) {
        check(entry->path == path);
        // Texts the entry can't hold, so that finding one in a command means we put it there.
        QString mark = u"corvane-link"_s;
        while (input.contains(mark.toUtf8()))
            mark += u'~';
        const QStringList one{u"https://one.example/"_s + mark};
        const QStringList two{u"https://one.example/"_s + mark, u"https://two.example/"_s + mark};
        const QStringList extra{u"--new-window-"_s + mark};
        for (const DesktopEntry& opened : {*entry, entry->privateWindowAction().value_or(*entry)}) {
            checkCommands(opened, {}, {});
            checkCommands(opened, one, {});
            checkCommands(opened, two, {});
            checkCommands(opened, two, extra);
        }
    }

    // A command line as Corvane writes it into its own entry and login item.
    QStringList arguments;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString argument = QString::fromUtf8(fields[i]);
        // One line of the file: a line break can't be in it (nor is there one in a path we write).
        if (argument.contains(u'\n') || argument.contains(u'\r'))
            return 0;
        arguments.append(argument);
    }
    if (arguments.isEmpty())
        return 0;
    QString exec = DesktopEntry::execProgram(arguments[0]);
    for (qsizetype i = 1; i < arguments.size(); ++i)
        exec += u' ' + DesktopEntry::quotedExecArgument(arguments[i]);
    corvane::fuzz::writeFile(path, (u"[Desktop Entry]\nType=Application\nName=Corvane\nExec="_s + exec +
                                    u" %U\n"_s).toUtf8());
    const auto written = DesktopEntry::read(path, u"corvane.desktop"_s);
    QFile::remove(path);
    check(written.has_value());
    QString link = u"https://example.com/"_s;
    while (arguments.join(u' ').contains(link))
        link += u'~';
    const QList<QStringList> lines = written->commandLines({link}, {});
    check(lines.size() == 1 && lines[0] == arguments + QStringList{link});
    return 0;
}
