#pragma once

#include "kit/KeyValueStorage.h"
#include "platform/Log.h"
#include "platform/linux/RegularFile.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <optional>

namespace corvane::linux_desktop {

// The persistent KeyValueStorage: an XML property list that stands in for the user-defaults
// domain com.nerlo.corvane. Reads come from memory; every event-loop turn that changed
// something ends in one atomic write of the whole file, and the file is also written when
// the application quits or the object goes away. A write that fails (a full disk, say) leaves
// the old file as it was; the changes stay in memory and go out with the next write.
//
// Another process may write the file too (the command line's import). Each write happens with
// the settings folder locked, and first takes in what another process wrote since the file was
// last read or written: its values, with this process's own unsaved changes laid over them, a
// dictionary entry by entry. A storage that watches the folder takes such a change in at once.
class PlistFileStorage final : public QObject, public KeyValueStorage {
    Q_OBJECT
public:
    // The largest settings file read: sixteen times a heavy user's (10,000 remembered choices
    // and 1,000 rules make about 1 MB). A larger one is damaged and goes aside.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    // What tells one version of the file from another.
    struct DiskIdentity {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const DiskIdentity&, const DiskIdentity&) = default;
    };
    // The file as read, before anything is done about what was found: safe on any thread, so
    // a start reads it while the display connects.
    struct Reading {
        DiskIdentity identity;
        std::optional<RegularFile::Error> error;
        std::optional<QVariantMap> values; // none: no property list (or nothing read)
    };
    static Reading read(const QString& filePath);

    // What goes wrong with the file is written to `log`.
    PlistFileStorage(QString filePath, Log& log, QObject* parent = nullptr);
    // With the file as `reading` found it.
    PlistFileStorage(QString filePath, Log& log, Reading reading, QObject* parent = nullptr);
    ~PlistFileStorage() override;

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;

    // Writes the file now if anything changed since the last write. False when the write failed
    // or the file could not be read at start (it is then never overwritten).
    bool flush();

    bool hasUnsavedChanges() const { return dirty_; }
    const QString& filePath() const { return filePath_; }

    // Holds the settings folder locked against other processes' writes while it lives; one
    // process may hold several at once. Waits while another process holds the folder.
    class FolderLock {
    public:
        explicit FolderLock(PlistFileStorage& storage);
        ~FolderLock();
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;

    private:
        PlistFileStorage& storage_;
    };

    // Takes in the file as another process left it, if one wrote it since this storage last
    // read or wrote it, and raises changedOnDisk when that changed a value. A file that can't be
    // read or is no property list is left for the next write to replace.
    bool takeChangesOnDisk();
    // Takes in every change another process makes to the file, as it makes it.
    void watchForChangesOnDisk();

Q_SIGNALS:
    // Values changed because another process wrote the file; read them again.
    void changedOnDisk();

    // Changes could not be saved; `reason` is the system's words for why. Raised once, and again
    // only after a write has succeeded in between, so a full disk is told once, not at every
    // click. Never raised while quitting or from the destructor.
    void writeFailed(const QString& reason);
    // The file was written.
    void written();

private:
    static DiskIdentity diskIdentity(const QString& filePath);

    void load(Reading reading);
    void scheduleFlush();
    void failed(const QString& reason);

    QString filePath_;
    Logger log_;
    QVariantMap values_;
    // The values as the file held them when this storage last read or wrote it, and the keys
    // this process changed since: what a change on disk is merged against.
    QVariantMap base_;
    QSet<QString> changedKeys_;
    DiskIdentity identity_;
    int lockDescriptor_ = -1;
    int lockDepth_ = 0;
    bool watching_ = false;
    bool dirty_ = false;
    bool flushScheduled_ = false;
    bool writable_ = true;
    QString unwritableReason_;
    bool failureReported_ = false;
};

} // namespace corvane::linux_desktop
