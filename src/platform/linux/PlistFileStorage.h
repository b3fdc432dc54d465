#pragma once

#include "kit/KeyValueStorage.h"
#include "platform/Log.h"

#include <QObject>
#include <QVariantMap>

namespace corvane::linux_desktop {

// The persistent KeyValueStorage: an XML property list that stands in for the user-defaults
// domain com.nerlo.corvane. Reads come from memory; every event-loop turn that changed
// something ends in one atomic write of the whole file, and the file is also written when
// the application quits or the object goes away. A write that fails (a full disk, say) leaves
// the old file as it was; the changes stay in memory and go out with the next write.
class PlistFileStorage final : public QObject, public KeyValueStorage {
    Q_OBJECT
public:
    // The largest settings file read: sixteen times a heavy user's (10,000 remembered choices
    // and 1,000 rules make about 1 MB). A larger one is damaged and goes aside.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    // What goes wrong with the file is written to `log`.
    PlistFileStorage(QString filePath, Log& log, QObject* parent = nullptr);
    ~PlistFileStorage() override;

    QVariant objectForKey(const QString& key) const override;
    void setObjectForKey(const QVariant& value, const QString& key) override;

    // Writes the file now if anything changed since the last write. False when the write failed
    // or the file could not be read at start (it is then never overwritten).
    bool flush();

    bool hasUnsavedChanges() const { return dirty_; }
    const QString& filePath() const { return filePath_; }

Q_SIGNALS:
    // Changes could not be saved; `reason` is the system's words for why. Raised once, and again
    // only after a write has succeeded in between, so a full disk is told once, not at every
    // click. Never raised while quitting or from the destructor.
    void writeFailed(const QString& reason);
    // The file was written.
    void written();

private:
    void load();
    void scheduleFlush();
    void failed(const QString& reason);

    QString filePath_;
    Logger log_;
    QVariantMap values_;
    bool dirty_ = false;
    bool flushScheduled_ = false;
    bool writable_ = true;
    QString unwritableReason_;
    bool failureReported_ = false;
};

} // namespace corvane::linux_desktop
