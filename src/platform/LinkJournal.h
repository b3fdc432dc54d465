#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// A link an earlier instance took and never handled, as the journal kept it.
struct JournaledLink {
    quint64 entry = 0;
    QString text;

    friend bool operator==(const JournaledLink&, const JournaledLink&) = default;
};

// The links the instance has acknowledged but not yet handled (opened, or shown in an alert),
// kept where the instance's end (a crash, kill -9, a power cut) can't take them, so that the
// next start handles them: a sender told that its links were taken is never told wrong.
class LinkJournal {
public:
    virtual ~LinkJournal() = default;
    // Keeps `links` for good, before they are acknowledged; their entries in order, or none
    // when they could not be kept (a full disk): they are taken all the same.
    virtual std::optional<QList<quint64>> keep(const QStringList& links) = 0;
    // Whether `links` fit beside those waiting. A journal keeps no more than it can read back,
    // so links beyond are refused to their sender, who says so, rather than taken.
    virtual bool hasRoomFor(const QStringList& links) const {
        Q_UNUSED(links);
        return true;
    }
    // The link of `entry` was handled: no start needs it again.
    virtual void done(quint64 entry) = 0;
    // What an earlier instance left unhandled, in the order it came.
    virtual QList<JournaledLink> left() const = 0;
    // Whether `link` is one an earlier instance left that is still to be handled, and no link
    // taken since has claimed: then it is that link sent again (its sender could not be told
    // it was taken, as the instance ended), and it claims it, so it opens once.
    virtual bool claimLeftOver(const QString& link) {
        Q_UNUSED(link);
        return false;
    }
};

} // namespace corvane
