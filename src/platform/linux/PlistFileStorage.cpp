#include "platform/linux/PlistFileStorage.h"

#include "formats/PlistFile.h"
#include "kit/PlistValue.h"
#include "platform/linux/OwnFile.h"
#include "platform/linux/RegularFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

// One key's value once another process wrote `disk` over `base` while this one changed it to
// `local`: this one's change wins, and in a dictionary only the entries this one changed do
// (a choice remembered here keeps the choices an import brought in).
QVariant merged(const QVariant& base, const QVariant& local, const QVariant& disk) {
    if (plist::strictlyEqual(local, base))
        return disk;
    if (plist::strictlyEqual(disk, base) || !plist::isDictionary(base) || !plist::isDictionary(local) ||
        !plist::isDictionary(disk))
        return local;
    const QVariantMap before = plist::dictionary(base);
    const QVariantMap mine = plist::dictionary(local);
    QVariantMap result = plist::dictionary(disk);
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        if (!plist::strictlyEqual(it.value(), before.value(it.key())))
            result.insert(it.key(), it.value());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!mine.contains(it.key()))
            result.remove(it.key());
    return result;
}

} // namespace

PlistFileStorage::FolderLock::FolderLock(PlistFileStorage& storage) : storage_(storage) {
    if (storage_.lockDepth_++ > 0)
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(storage_.filePath_).absolutePath());
    storage_.lockDescriptor_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // No folder yet, nothing to guard: the writer that makes it first writes first.
    if (storage_.lockDescriptor_ >= 0)
        while (::flock(storage_.lockDescriptor_, LOCK_EX) != 0 && errno == EINTR) {
        }
}

PlistFileStorage::FolderLock::~FolderLock() {
    if (--storage_.lockDepth_ > 0 || storage_.lockDescriptor_ < 0)
        return;
    ::close(storage_.lockDescriptor_); // and the lock goes with it
    storage_.lockDescriptor_ = -1;
}

PlistFileStorage::PlistFileStorage(QString filePath, Log& log, QObject* parent)
    : PlistFileStorage(filePath, log, read(filePath), parent) {}

PlistFileStorage::PlistFileStorage(QString filePath, Log& log, Reading reading, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), log_(log, u"Settings"_s) {
    load(std::move(reading));
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            const QSignalBlocker quitting(this); // nobody is left to tell
            flush();
        });
}

PlistFileStorage::~PlistFileStorage() {
    const QSignalBlocker goingAway(this);
    flush();
}

PlistFileStorage::DiskIdentity PlistFileStorage::diskIdentity(const QString& filePath) {
    struct stat status {};
    if (::stat(QFile::encodeName(filePath).constData(), &status) != 0)
        return {};
    return {.exists = true,
            .device = quint64(status.st_dev),
            .inode = quint64(status.st_ino),
            .size = qint64(status.st_size),
            .modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool PlistFileStorage::takeChangesOnDisk() {
    if (!writable_ || diskIdentity(filePath_) == identity_)
        return false;
    Reading reading = read(filePath_);
    identity_ = reading.identity;
    // Gone, unreadable or damaged: what this process holds is the better copy, and its next
    // write puts it back.
    auto& disk = reading.values;
    if (!disk) {
        if (identity_.exists)
            log_.error(u"Settings file %{private}s was replaced by one that can’t be read; it will be written again"_s,
                       {LogArgument::privateText(filePath_)});
        dirty_ = true;
        scheduleFlush();
        return false;
    }
    QVariantMap next = *disk;
    for (const QString& key : std::as_const(changedKeys_)) {
        const QVariant value = merged(base_.value(key), values_.value(key), disk->value(key));
        if (value.isValid())
            next.insert(key, value);
        else
            next.remove(key);
    }
    bool changed = next.size() != values_.size();
    for (auto it = next.cbegin(); !changed && it != next.cend(); ++it)
        changed = !plist::strictlyEqual(it.value(), values_.value(it.key()));
    values_ = std::move(next);
    base_ = std::move(*disk);
    if (changed)
        Q_EMIT changedOnDisk();
    return changed;
}

void PlistFileStorage::watchForChangesOnDisk() {
    if (watching_)
        return;
    auto* watcher = findChild<QFileSystemWatcher*>();
    if (!watcher) {
        watcher = new QFileSystemWatcher(this);
        // Another process replaces the file by renaming a new one over it: an event of the folder.
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { takeChangesOnDisk(); });
    }
    // A folder that doesn't exist yet is watched once the first write has made it.
    watching_ = watcher->addPath(QFileInfo(filePath_).absolutePath());
    if (watching_)
        takeChangesOnDisk();
}

PlistFileStorage::Reading PlistFileStorage::read(const QString& filePath) {
    Reading reading;
    // Known before the bytes: a file replaced meanwhile is then read again, never missed.
    reading.identity = diskIdentity(filePath);
    auto bytes = RegularFile::read(filePath, maxFileSize);
    if (bytes)
        reading.values = plist::parseDictionary(*bytes);
    else
        reading.error = bytes.error();
    return reading;
}

void PlistFileStorage::load(Reading reading) {
    identity_ = reading.identity;
    if (reading.error) {
        using Reason = RegularFile::Error::Reason;
        const Reason reason = reading.error->reason;
        if (reason == Reason::notFound)
            return;
        if (reason != Reason::tooLarge) {
            // Never overwrite a settings file we could not even read (nor a FIFO or a device
            // someone put in its place).
            writable_ = false;
            unwritableReason_ = reading.error->description;
            log_.error(u"Settings file %{private}s is unreadable (%{private}s); settings will not be saved"_s,
                       {LogArgument::privateText(filePath_), LogArgument::privateText(unwritableReason_)});
            return;
        }
        // Far larger than settings ever grow: damaged, so it goes aside like any damaged file.
    }
    if (reading.values) {
        values_ = std::move(*reading.values);
        base_ = values_;
        return;
    }
    const QString aside = filePath_ + u".corrupt-"_s +
                          QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    if (QFile::rename(filePath_, aside)) {
        log_.error(u"Settings file %{private}s is not a property list; moved it to %{private}s and started empty"_s,
                   {LogArgument::privateText(filePath_), LogArgument::privateText(aside)});
    } else {
        writable_ = false;
        unwritableReason_ = u"The settings file is damaged and could not be moved aside."_s;
        log_.error(u"Settings file %{private}s is not a property list and could not be moved aside; "
                   u"settings will not be saved"_s,
                   {LogArgument::privateText(filePath_)});
    }
}

QVariant PlistFileStorage::value(const QString& key) const { return values_.value(key); }

void PlistFileStorage::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        if (values_.remove(key) == 0)
            return;
    } else {
        auto it = values_.find(key);
        if (it != values_.end() && plist::strictlyEqual(*it, value))
            return;
        values_.insert(key, value);
    }
    changedKeys_.insert(key);
    dirty_ = true;
    scheduleFlush();
}

void PlistFileStorage::scheduleFlush() {
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushScheduled_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

bool PlistFileStorage::flush() {
    if (!writable_) {
        if (dirty_)
            failed(unwritableReason_);
        return false;
    }
    if (!dirty_)
        return true;
    const QFileInfo info(filePath_);
    if (!QDir().mkpath(info.absolutePath())) {
        log_.error(u"Couldn’t create the settings folder %{private}s"_s,
                   {LogArgument::privateText(info.absolutePath())});
        failed(u"Couldn’t create the folder %1."_s.arg(info.absolutePath()));
        return false;
    }
    // Another process holds the folder only for the moment of its own write.
    const FolderLock lock(*this);
    takeChangesOnDisk();
    const QByteArray bytes = plist::toXml(values_);
    // A file larger than a start reads would be moved aside then, and every setting with it:
    // such settings stay in memory, and the file as it was.
    if (bytes.size() > maxFileSize) {
        const QString tooLarge = u"The settings would take %1 MB, more than the %2 MB a settings file may hold."_s.arg(
            (bytes.size() + 999'999) / 1'000'000).arg(maxFileSize / (1024 * 1024));
        log_.error(u"Didn’t save the settings file %{private}s: %{public}s"_s,
                   {LogArgument::privateText(filePath_), LogArgument::publicText(tooLarge)});
        failed(tooLarge);
        return false;
    }
    // A new file, written, synced and renamed over the old one: a reader sees the old file or
    // the new one, never a torn one, and a link someone put in its place is refused rather than
    // written through. The choices tell where the user has been: the file is the user's alone.
    const auto replaced = OwnFile::replace(filePath_, bytes, 0600);
    if (!replaced) {
        const QString error = replaced.error();
        log_.error(u"Couldn’t save the settings file %{private}s: %{private}s"_s,
                   {LogArgument::privateText(filePath_), LogArgument::privateText(error)});
        failed(error);
        return false;
    }
    dirty_ = false;
    base_ = values_;
    changedKeys_.clear();
    identity_ = diskIdentity(filePath_);
    failureReported_ = false;
    if (!watching_ && findChild<QFileSystemWatcher*>())
        watchForChangesOnDisk();
    Q_EMIT written();
    return true;
}

void PlistFileStorage::failed(const QString& reason) {
    if (failureReported_)
        return;
    // Set even while signals are blocked: a failure at quitting time is not told later.
    failureReported_ = true;
    Q_EMIT writeFailed(reason);
}

} // namespace corvane::linux_desktop
