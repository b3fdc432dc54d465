#include "platform/linux/LinkJournalFile.h"

#include "platform/linux/OwnFile.h"
#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Entries count up from 1, one a link taken: none comes near this. A larger one read is damage,
// and counting on from it would come round to entries still pending.
constexpr quint64 maxEntry = quint64(1) << 62;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One whole line of the journal: "+<entry> <base64>" (a link kept) or "-<entry>" (handled).
struct JournalLine {
    char kind = 0;
    quint64 entry = 0;
    QByteArrayView text; // the base64 of a kept link; empty for a handled one
    QByteArrayView whole; // the line with its end
};

// Calls `take` for each whole line that reads as one of the journal's. A line cut short by a
// crash is not whole and counts for nothing, nor does one that isn't the journal's.
template <class Take>
void forEachLine(const QByteArray& bytes, Take take) {
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArrayView whole = QByteArrayView(bytes).sliced(start, end + 1 - start);
        const QByteArrayView line = whole.chopped(1);
        start = end + 1;
        if (line.size() < 2 || (line.front() != '+' && line.front() != '-'))
            continue;
        const qsizetype space = line.indexOf(' ');
        if ((line.front() == '+') != (space > 0))
            continue;
        bool ok = false;
        const quint64 entry = line.sliced(1, (space < 0 ? line.size() : space) - 1).toULongLong(&ok);
        if (!ok || entry > maxEntry)
            continue;
        take(JournalLine{line.front(), entry, space < 0 ? QByteArrayView() : line.sliced(space + 1), whole});
    }
}

// Replaces the file with `bytes`, synced, or leaves it as it was; why not, if it couldn't.
std::optional<QString> replaceWhole(const QString& path, const QByteArray& bytes) {
    if (auto written = OwnFile::replace(path, bytes, 0600); !written)
        return written.error();
    return std::nullopt;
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
    const QFileInfo info(path_);
    if (info.exists() || info.isSymLink()) {
        auto read = info.isSymLink() ? std::expected<QByteArray, RegularFile::Error>(std::unexpected(
                                           RegularFile::Error{RegularFile::Error::Reason::notRegularFile,
                                                              u"a symbolic link"_s}))
                                     : RegularFile::read(path_, maxFileSize);
        if (!read) {
            // Never written through, nor left to keep links from being kept at every start:
            // it goes aside, whole, and a new journal begins.
            const QString aside = path_ + u".unreadable"_s;
            QFile::remove(aside);
            if (!QFile::rename(path_, aside)) {
                failed(u"can’t be read ("_s + read.error().description + u") nor moved aside"_s);
                return;
            }
            log_.error(u"The journal of links taken, %{private}s, can’t be read (%{public}s): moved "
                       u"aside to %{private}s"_s,
                       {LogArgument::privateText(path_), LogArgument::publicText(read.error().description),
                        LogArgument::privateText(aside)});
        } else {
            bytes = std::move(*read);
        }
    }
    // Each whole line; one cut short by a crash is not whole, and counts for nothing.
    QList<JournaledLink> kept;
    QSet<quint64> handled;
    forEachLine(bytes, [&](const JournalLine& line) {
        next_ = std::max(next_, line.entry + 1);
        if (line.kind == '-') {
            handled.insert(line.entry);
            return;
        }
        const auto text = QByteArray::fromBase64Encoding(line.text.toByteArray(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        if (text)
            kept.append({line.entry, QString::fromUtf8(*text)});
    });
    QByteArray rest;
    for (const JournaledLink& link : kept) {
        if (!handled.contains(link.entry)) {
            left_.append(link);
            const QByteArray line = keptLine(link.entry, link.text);
            pending_.insert(link.entry, line.size());
            pendingBytes_ += line.size();
            rest += line;
        }
    }
    fileBytes_ = bytes.size();
    // Only what is left goes on; written whole, or the old file stays.
    if (!bytes.isEmpty()) {
        if (const auto error = replaceWhole(path_, rest))
            failed(u"can’t be rewritten ("_s + *error + u')');
        else
            fileBytes_ = rest.size();
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    openForAppending();
    if (!left_.isEmpty())
        log_.info(u"%{public}s links an earlier Corvane took were not yet opened"_s,
                  {LogArgument::publicText(QString::number(left_.size()))});
}

void LinkJournalFile::openForAppending() {
    // Never through a link someone put in its place.
    fd_ = ::open(QFile::encodeName(path_).constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        failed(u"can’t be opened ("_s + systemError() + u')');
}

void LinkJournalFile::compact() {
    auto read = RegularFile::read(path_, maxFileSize);
    if (!read)
        return; // appended to as it is; read back or moved aside at the next start
    QByteArray rest;
    forEachLine(*read, [&](const JournalLine& line) {
        if (line.kind == '+' && pending_.contains(line.entry))
            rest += line.whole;
    });
    if (replaceWhole(path_, rest))
        return;
    ::close(fd_);
    fileBytes_ = rest.size();
    openForAppending();
}

bool LinkJournalFile::hasRoomFor(const QStringList& links) const {
    if (fd_ < 0)
        return true; // not kept at all: taken as they come
    qint64 need = 0;
    for (const QString& link : links)
        need += keptLine(next_, link).size();
    return pendingBytes_ + need <= maxPendingBytes;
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
    if (written == bytes.size() && (!sync || ::fdatasync(fd_) == 0)) {
        fileBytes_ += written;
        // Handled links' lines are let stand only so far: the file stays what it reads back.
        if (fileBytes_ > pendingBytes_ + handledSlack)
            compact();
        return true;
    }
    failed(u"can’t be written ("_s + systemError() + u')');
    // No half line is left for the next one to follow.
    if (before >= 0)
        (void)::ftruncate(fd_, before);
    return false;
}

std::optional<QList<quint64>> LinkJournalFile::keep(const QStringList& links) {
    QList<quint64> entries;
    QByteArray lines;
    // Counted as pending first, so that a rewrite of the file after this append keeps them.
    for (const QString& link : links) {
        const QByteArray line = keptLine(next_, link);
        entries.append(next_);
        pending_.insert(next_++, line.size());
        pendingBytes_ += line.size();
        lines += line;
    }
    if (!append(lines, true)) {
        for (qsizetype i = 0; i < links.size(); ++i)
            pendingBytes_ -= pending_.take(entries[i]);
        return std::nullopt;
    }
    return entries;
}

bool LinkJournalFile::claimLeftOver(const QString& link) {
    for (const JournaledLink& left : std::as_const(left_)) {
        if (left.text == link && pending_.contains(left.entry) && !claimed_.contains(left.entry)) {
            claimed_.insert(left.entry);
            return true;
        }
    }
    return false;
}

void LinkJournalFile::done(quint64 entry) {
    const auto found = pending_.constFind(entry);
    if (found == pending_.constEnd())
        return;
    pendingBytes_ -= *found;
    pending_.erase(found);
    if (!pending_.isEmpty()) {
        append('-' + QByteArray::number(entry) + '\n', false);
        return;
    }
    // Nothing pending: the file starts over, so it never grows beyond one burst of links.
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0)
        append('-' + QByteArray::number(entry) + '\n', false);
    else
        fileBytes_ = 0;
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
