#include "platform/linux/PlistFileStorage.h"

#include "formats/PlistFile.h"
#include "kit/PlistValue.h"
#include "platform/linux/RegularFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

PlistFileStorage::PlistFileStorage(QString filePath, Log& log, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), log_(log, u"Settings"_s) {
    load();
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

void PlistFileStorage::load() {
    auto bytes = RegularFile::read(filePath_, maxFileSize);
    if (!bytes) {
        using Reason = RegularFile::Error::Reason;
        const Reason reason = bytes.error().reason;
        if (reason == Reason::notFound)
            return;
        if (reason != Reason::tooLarge) {
            // Never overwrite a settings file we could not even read (nor a FIFO or a device
            // someone put in its place).
            writable_ = false;
            unwritableReason_ = bytes.error().description;
            log_.error(u"Settings file %{private}s is unreadable (%{private}s); settings will not be saved"_s,
                       {LogArgument::privateText(filePath_), LogArgument::privateText(unwritableReason_)});
            return;
        }
        // Far larger than settings ever grow: damaged, so it goes aside like any damaged file.
    }
    if (auto values = bytes ? plist::parseDictionary(*bytes) : std::nullopt) {
        values_ = std::move(*values);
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

QVariant PlistFileStorage::objectForKey(const QString& key) const { return values_.value(key); }

void PlistFileStorage::setObjectForKey(const QVariant& value, const QString& key) {
    if (!value.isValid()) {
        if (values_.remove(key) == 0)
            return;
    } else {
        auto it = values_.find(key);
        if (it != values_.end() && plist::strictlyEqual(*it, value))
            return;
        values_.insert(key, value);
    }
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
    // QSaveFile writes a temporary file and renames it over the old one, so a reader sees
    // either the old file or the new one, never a torn one. But an error that only its last
    // flush meets (a full disk and a small file) goes unnoticed by commit(), which then renames
    // a short or empty file over the good one; so the data is flushed and synced here, each
    // step checked, and a temporary file that failed is never committed (it is removed).
    const QByteArray bytes = plist::toXml(values_);
    QSaveFile file(filePath_);
    bool saved = false;
    QString error;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        error = file.errorString();
    else if (::fsync(file.handle()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    else if (!file.commit())
        error = file.errorString();
    else
        saved = true;
    if (!saved) {
        if (error.isEmpty())
            error = u"The settings file could not be written."_s;
        log_.error(u"Couldn’t save the settings file %{private}s: %{private}s"_s,
                   {LogArgument::privateText(filePath_), LogArgument::privateText(error)});
        failed(error);
        return false;
    }
    dirty_ = false;
    failureReported_ = false;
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
