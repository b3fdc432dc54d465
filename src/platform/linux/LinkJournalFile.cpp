#include "platform/linux/LinkJournalFile.h"

#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

QByteArray keptLine(quint64 entry, const QString& link) {
    return '+' + QByteArray::number(entry) + ' ' + link.toUtf8().toBase64() + '\n';
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

LinkJournalFile::LinkJournalFile(QString filePath, Log& log)
    : path_(std::move(filePath)), log_(log, u"Links"_s) {
    load();
}

LinkJournalFile::~LinkJournalFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

QString LinkJournalFile::besideSettings(const QString& settingsFile) {
    return QFileInfo(settingsFile).absolutePath() + u"/pending-links"_s;
}

void LinkJournalFile::load() {
    QByteArray bytes;
    if (QFileInfo::exists(path_)) {
        auto read = RegularFile::read(path_, maxFileSize);
        if (!read) {
            // Not ours to overwrite (no regular file, or unreadable): nothing is kept there.
            failed(u"can’t be read ("_s + read.error().description + u')');
            return;
        }
        bytes = std::move(*read);
    }
    // Each whole line; one cut short by a crash is not whole, and counts for nothing.
    QList<JournaledLink> kept;
    QSet<quint64> handled;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        if (line.size() < 2)
            continue;
        const qsizetype space = line.indexOf(' ');
        bool ok = false;
        const quint64 entry = line.mid(1, space < 0 ? -1 : space - 1).toULongLong(&ok);
        if (!ok)
            continue;
        next_ = std::max(next_, entry + 1);
        if (line.front() == '-' && space < 0) {
            handled.insert(entry);
        } else if (line.front() == '+' && space > 0) {
            const auto text = QByteArray::fromBase64Encoding(line.mid(space + 1),
                                                             QByteArray::AbortOnBase64DecodingErrors);
            if (text)
                kept.append({entry, QString::fromUtf8(*text)});
        }
    }
    for (const JournaledLink& link : kept) {
        if (!handled.contains(link.entry)) {
            left_.append(link);
            pending_.insert(link.entry);
        }
    }
    // Only what is left goes on; written whole, or the old file stays.
    if (!bytes.isEmpty()) {
        QByteArray rest;
        for (const JournaledLink& link : left_)
            rest += keptLine(link.entry, link.text);
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly) || file.write(rest) != rest.size() || !file.flush() ||
            ::fsync(file.handle()) != 0 || !file.commit())
            failed(u"can’t be rewritten ("_s + file.errorString() + u')');
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                 0600);
    if (fd_ < 0)
        failed(u"can’t be opened ("_s + systemError() + u')');
    if (!left_.isEmpty())
        log_.info(u"%{public}s links an earlier Corvane took were not yet opened"_s,
                  {LogArgument::publicText(QString::number(left_.size()))});
}

bool LinkJournalFile::append(const QByteArray& bytes, bool sync) {
    if (fd_ < 0)
        return false;
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size() && (!sync || ::fdatasync(fd_) == 0))
        return true;
    failed(u"can’t be written ("_s + systemError() + u')');
    // No half line is left for the next one to follow.
    if (before >= 0)
        (void)::ftruncate(fd_, before);
    return false;
}

std::optional<QList<quint64>> LinkJournalFile::keep(const QStringList& links) {
    QList<quint64> entries;
    QByteArray lines;
    for (const QString& link : links) {
        entries.append(next_);
        lines += keptLine(next_++, link);
    }
    if (!append(lines, true))
        return std::nullopt;
    for (const quint64 entry : entries)
        pending_.insert(entry);
    return entries;
}

void LinkJournalFile::done(quint64 entry) {
    if (!pending_.remove(entry))
        return;
    if (!pending_.isEmpty()) {
        append('-' + QByteArray::number(entry) + '\n', false);
        return;
    }
    // Nothing pending: the file starts over, so it never grows beyond one burst of links.
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0)
        append('-' + QByteArray::number(entry) + '\n', false);
}

void LinkJournalFile::failed(const QString& what) {
    if (failureLogged_)
        return;
    failureLogged_ = true;
    // Links are still taken and opened; only a crash before they open could lose them now.
    log_.error(u"The journal of links taken, %{private}s, %{public}s"_s,
               {LogArgument::privateText(path_), LogArgument::publicText(what)});
}

} // namespace corvane::linux_desktop
