#pragma once

#include "platform/LinkJournal.h"
#include "platform/Log.h"

#include <QHash>
#include <QSet>

namespace corvane::linux_desktop {

// The link journal as a small append-only file beside the settings file. A link taken is a line
// "+<entry> <its text in base64>", written and synced (fdatasync) before the sender hears that
// it was taken; a link handled is a line "-<entry>", written without a sync: a kill leaves
// the system's copy of it whole, and a power cut at worst opens that link once more at the
// next start. Once nothing is pending the file is emptied, and while links stay pending it is
// rewritten with only theirs whenever handled ones take much room, so it never holds more than
// it reads back: links beyond `maxPendingBytes` are refused. A line cut short by a crash is
// ignored. At start the file is read, and rewritten with only what was left; one that can't be
// read (too large, no regular file, a symbolic link) is moved aside, so links are kept again.
class LinkJournalFile final : public LinkJournal {
public:
    // The largest journal read.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;
    // What may wait, as the file writes it; with the handled lines let stand before the file is
    // rewritten, and one more message, it stays well inside `maxFileSize`.
    static constexpr qint64 maxPendingBytes = 24 * 1024 * 1024;
    static constexpr qint64 handledSlack = 8 * 1024 * 1024;

    // Opens the journal at `filePath` (made, mode 0600, when missing), reading what an earlier
    // instance left. What goes wrong is written to `log`, the file's path private.
    LinkJournalFile(QString filePath, Log& log);
    ~LinkJournalFile() override;
    LinkJournalFile(const LinkJournalFile&) = delete;
    LinkJournalFile& operator=(const LinkJournalFile&) = delete;

    // Where the journal of the settings file `settingsFile` lives: beside it.
    static QString besideSettings(const QString& settingsFile);

    std::optional<QList<quint64>> keep(const QStringList& links) override;
    bool hasRoomFor(const QStringList& links) const override;
    void done(quint64 entry) override;
    QList<JournaledLink> left() const override { return left_; }
    bool claimLeftOver(const QString& link) override;

private:
    void load();
    void openForAppending();
    // Rewrites the file with only the pending links' lines.
    void compact();
    // Appends `bytes` whole (synced when asked), or leaves the file as it was.
    bool append(const QByteArray& bytes, bool sync);
    void failed(const QString& what);

    QString path_;
    Logger log_;
    int fd_ = -1;
    quint64 next_ = 1;
    QHash<quint64, qsizetype> pending_; // entry → the size of its line
    qint64 pendingBytes_ = 0;
    qint64 fileBytes_ = 0;
    QList<JournaledLink> left_;
    QSet<quint64> claimed_; // entries of left_ that a link sent again has claimed
    bool failureLogged_ = false;
};

} // namespace corvane::linux_desktop
