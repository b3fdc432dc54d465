// The journal of links taken, as the next start finds it: the input's first field (up to its
// first NUL) is the file, whatever a crash, a full disk or someone else left there; the other
// fields are links taken afterwards. What it leaves is written back so that a second start
// reads the same; links kept get entries of their own, and with one handled, the next start
// reads what is still pending in order; once all are handled the file is empty.
#include "FuzzSupport.h"

#include "platform/linux/LinkJournalFile.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;
using corvane::fuzz::check;
using corvane::JournaledLink;
using corvane::linux_desktop::LinkJournalFile;

namespace {

class QuietLog final : public corvane::Log {
public:
    void write(const corvane::LogMessage&) override {}
};

QList<JournaledLink> leftAfterRestart(const QString& path, corvane::Log& log) {
    const LinkJournalFile journal(path, log);
    return journal.left();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = corvane::fuzz::scratchPath(u"pending-links"_s);
    QuietLog log;
    const QList<QByteArrayView> fields = corvane::fuzz::fields(corvane::fuzz::bytesOf(data, size));
    corvane::fuzz::writeFile(path, fields[0]);

    // What the first start leaves, it wrote back: the next reads the same.
    const QList<JournaledLink> left = leftAfterRestart(path, log);
    QList<JournaledLink> expected;
    {
        LinkJournalFile journal(path, log);
        check(journal.left() == left);

        QSet<quint64> entries;
        for (const JournaledLink& link : left)
            entries.insert(link.entry);
        const bool entriesUnique = entries.size() == left.size();
        QStringList links;
        for (qsizetype i = 1; i < fields.size() && i <= 8; ++i)
            links.append(QString::fromUtf8(fields[i]));
        expected = left;
        if (!links.isEmpty()) {
            const auto kept = journal.keep(links);
            check(kept && kept->size() == links.size());
            for (qsizetype i = 0; i < links.size(); ++i) {
                // An entry of its own: handling another link never drops this one.
                check(!entries.contains(kept->at(i)));
                entries.insert(kept->at(i));
                expected.append({kept->at(i), links[i]});
            }
        }
        if (entriesUnique && !expected.isEmpty()) {
            journal.done(expected.front().entry);
            expected.removeFirst();
        }
    }
    {
        LinkJournalFile journal(path, log);
        check(journal.left() == expected);
        QSet<quint64> handled;
        for (const JournaledLink& link : expected)
            if (!handled.contains(link.entry)) {
                journal.done(link.entry);
                handled.insert(link.entry);
            }
        check(QFileInfo(path).size() == 0);
    }
    check(leftAfterRestart(path, log).isEmpty());
    QFile::remove(path);
    QFile::remove(path + u".unreadable"_s);
    return 0;
}
