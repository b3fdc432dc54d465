#pragma once

#include "platform/LinkJournal.h"
#include "platform/Log.h"

#include <QSet>

namespace corvane::linux_desktop {

// The link journal as a small append-only file beside the settings file. A link taken is a line
// "+<entry> <its text in base64>", written and synced (fdatasync) before the sender hears that
// it was taken; a link handled is a line "-<entry>", written without a sync: a kill leaves
// the system's copy of it whole, and a power cut at worst opens that link once more at the
// next start. Once nothing is pending the file is emptied. A line cut short by a crash is
// ignored. At start the file is read, and rewritten with only what was left.
class LinkJournalFile final : public LinkJournal {
public:
    // The largest journal read: far more than any number of links waiting to be opened.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    // Opens the journal at `filePath` (made, mode 0600, when missing), reading what an earlier
    // instance left. What goes wrong is written to `log`, the file's path private.
    LinkJournalFile(QString filePath, Log& log);
    ~LinkJournalFile() override;
    LinkJournalFile(const LinkJournalFile&) = delete;
    LinkJournalFile& operator=(const LinkJournalFile&) = delete;

    // Where the journal of the settings file `settingsFile` lives: beside it.
    static QString besideSettings(const QString& settingsFile);

    std::optional<QList<quint64>> keep(const QStringList& links) override;
    void done(quint64 entry) override;
    QList<JournaledLink> left() const override { return left_; }

private:
    void load();
    // Appends `bytes` whole (synced when asked), or leaves the file as it was.
    bool append(const QByteArray& bytes, bool sync);
    void failed(const QString& what);

    QString path_;
    Logger log_;
    int fd_ = -1;
    quint64 next_ = 1;
    QSet<quint64> pending_;
    QList<JournaledLink> left_;
    bool failureLogged_ = false;
};

} // namespace corvane::linux_desktop
