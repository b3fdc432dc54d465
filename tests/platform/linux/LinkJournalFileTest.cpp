// The journal of links taken and not yet handled: what survives the instance, read back by the
// next one; what a crash cuts short; a place it can't write.
#include "QtPrinters.h"
#include "TestLog.h"
#include "platform/linux/LinkJournalFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::linux_desktop;
using namespace Qt::StringLiterals;

namespace {

QStringList textsOf(const QList<JournaledLink>& links) {
    QStringList texts;
    for (const JournaledLink& link : links)
        texts.append(link.text);
    return texts;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

TEST(LinkJournalFile, WhatWasTakenAndNotHandledIsLeftForTheNextStart) {
    QTemporaryDir dir;
    const QString path = LinkJournalFile::besideSettings(dir.filePath(u"corvane/settings.plist"_s));
    EXPECT_EQ(path, dir.filePath(u"corvane/pending-links"_s));
    // Any text a sender may send, line breaks and all.
    const QStringList links{u"https://a.example/"_s, u"https://ü.example/?q=%E9"_s,
                            u"not a link\nwith a line break"_s, u"https://d.example/"_s};
    quint64 last = 0;
    {
        LinkJournalFile journal(path, testLog());
        EXPECT_TRUE(journal.left().isEmpty());
        const auto first = journal.keep(links.mid(0, 3));
        const auto second = journal.keep(links.mid(3));
        ASSERT_TRUE(first && second);
        ASSERT_EQ(first->size(), 3);
        journal.done(first->at(1));
        journal.done(first->at(1)); // again: nothing more
        last = second->last();
    }
    QList<quint64> entries;
    {
        LinkJournalFile journal(path, testLog());
        EXPECT_EQ(textsOf(journal.left()), (QStringList{links[0], links[2], links[3]}));
        for (const JournaledLink& link : journal.left())
            entries.append(link.entry);
        // New entries never take an old one's number.
        const auto next = journal.keep({u"https://e.example/"_s});
        ASSERT_TRUE(next);
        EXPECT_GT(next->first(), last);
        entries.append(next->first());
        for (const quint64 entry : entries.mid(0, 3))
            journal.done(entry);
    }
    {
        LinkJournalFile journal(path, testLog());
        EXPECT_EQ(textsOf(journal.left()), QStringList{u"https://e.example/"_s});
        journal.done(journal.left().first().entry);
        // Nothing pending: the file is empty, never growing past one burst.
        EXPECT_EQ(contents(path), QByteArray());
    }
    LinkJournalFile journal(path, testLog());
    EXPECT_TRUE(journal.left().isEmpty());
}

// A link left by an earlier instance is claimed by one copy sent again while it waits to be
// opened; not by a second copy, not once it was opened, and a link of this instance's own never.
TEST(LinkJournalFile, ALeftOverLinkIsClaimedOnceWhileItWaits) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pending-links"_s);
    {
        LinkJournalFile journal(path, testLog());
        ASSERT_TRUE(journal.keep({u"https://a.example/"_s, u"https://a.example/"_s, u"https://b.example/"_s}));
    }
    LinkJournalFile journal(path, testLog());
    const QList<JournaledLink> left = journal.left();
    ASSERT_EQ(left.size(), 3);
    ASSERT_TRUE(journal.keep({u"https://c.example/"_s}));
    EXPECT_FALSE(journal.claimLeftOver(u"https://c.example/"_s));
    journal.done(left[2].entry);
    EXPECT_FALSE(journal.claimLeftOver(u"https://b.example/"_s)); // opened already
    EXPECT_TRUE(journal.claimLeftOver(u"https://a.example/"_s));
    EXPECT_TRUE(journal.claimLeftOver(u"https://a.example/"_s)); // it was kept twice
    EXPECT_FALSE(journal.claimLeftOver(u"https://a.example/"_s));
}

// A crash in the middle of a line leaves it cut short: it counts for nothing, nor do lines that
// are not the journal's; the whole lines before it are read.
TEST(LinkJournalFile, ALineCutShortOrDamagedCountsForNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pending-links"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("+1 " + QByteArray("https://a.example/").toBase64() + "\n"
               "garbage\n+x aGk=\n+2 !!not base64!!\n-\n"
               "+3 " + QByteArray("https://c.example/").toBase64() + "\n"
               "+4 " + QByteArray("https://cut.example/").toBase64().left(8));
    file.close();
    LinkJournalFile journal(path, testLog());
    EXPECT_EQ(textsOf(journal.left()), (QStringList{u"https://a.example/"_s, u"https://c.example/"_s}));
    const auto next = journal.keep({u"https://after.example/"_s});
    ASSERT_TRUE(next);
    EXPECT_GT(next->first(), 3u);
    LinkJournalFile reread(path, testLog());
    EXPECT_EQ(textsOf(reread.left()), (QStringList{u"https://a.example/"_s, u"https://c.example/"_s,
                                                   u"https://after.example/"_s}));
}

// A damaged entry number at the top of the range counts for nothing: counting on from it would
// come round to 1 and give a new link the entry of one still pending, which handling the other
// would then drop.
TEST(LinkJournalFile, AnEntryNumberNoJournalReachesCountsForNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pending-links"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("+1 " + QByteArray("https://a.example/").toBase64() + "\n"
               "+18446744073709551614 " + QByteArray("https://damaged.example/").toBase64() + "\n");
    file.close();
    LinkJournalFile journal(path, testLog());
    EXPECT_EQ(textsOf(journal.left()), QStringList{u"https://a.example/"_s});
    const auto kept = journal.keep({u"https://x.example/"_s, u"https://y.example/"_s, u"https://z.example/"_s});
    ASSERT_TRUE(kept);
    for (const quint64 entry : *kept)
        EXPECT_NE(entry, 1u) << "the entry of a link still pending";
    journal.done(1);
    LinkJournalFile reread(path, testLog());
    EXPECT_EQ(textsOf(reread.left()),
              (QStringList{u"https://x.example/"_s, u"https://y.example/"_s, u"https://z.example/"_s}));
}

// Where nothing can be written, links are not kept (the caller takes them all the same).
TEST(LinkJournalFile, NowhereToWriteKeepsNothing) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"not-a-folder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LinkJournalFile journal(dir.filePath(u"not-a-folder/pending-links"_s), testLog());
    EXPECT_TRUE(journal.left().isEmpty());
    EXPECT_EQ(journal.keep({u"https://a.example/"_s}), std::nullopt);
}

// The journal never holds what it would refuse to read: links wait up to a bound (beyond it
// there is no room, and the sender is refused), handled links' lines don't pile up while
// others wait, and whatever was written reads back whole at the next start.
TEST(LinkJournalFile, WhatItWritesAlwaysReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pending-links"_s);
    const QString large = u"https://a.example/?q="_s + QString(125 * 1024, u'x');
    QStringList waiting;
    {
        LinkJournalFile journal(path, testLog());
        // One link waits (a prompt is up) while a great many others come and are handled.
        ASSERT_TRUE(journal.keep({u"https://waiting.example/"_s}));
        waiting.append(u"https://waiting.example/"_s);
        for (int i = 0; i < 600; ++i) {
            const auto entries = journal.keep({large});
            ASSERT_TRUE(entries);
            journal.done(entries->first());
        }
        EXPECT_LT(QFileInfo(path).size(), LinkJournalFile::maxFileSize);
        // Then they all wait, until there is no room for more.
        while (journal.hasRoomFor({large})) {
            ASSERT_TRUE(journal.keep({large}));
            waiting.append(large);
            ASSERT_LT(waiting.size(), 1000);
        }
        EXPECT_GT(waiting.size(), 100);
        EXPECT_LT(QFileInfo(path).size(), LinkJournalFile::maxFileSize);
    }
    LinkJournalFile journal(path, testLog());
    EXPECT_EQ(textsOf(journal.left()), waiting);
}

// A journal that can't be read (larger than any it writes, as an older Corvane left them, or a
// link to some other file) is moved aside whole, and links are kept again from then on.
TEST(LinkJournalFile, OneThatCantBeReadIsMovedAsideAndKeepingGoesOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pending-links"_s);
    const QString other = dir.filePath(u"someone-elses"_s);
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"too large",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(LinkJournalFile::maxFileSize + 1));
         }},
        {"a symbolic link", [&] { ASSERT_TRUE(QFile::link(other, path)); }},
    };
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept as it is\n");
    file.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(path + u".unreadable"_s);
        c.make();
        sim::SimLog log;
        {
            LinkJournalFile journal(path, log);
            EXPECT_TRUE(journal.left().isEmpty());
            EXPECT_TRUE(journal.keep({u"https://after.example/"_s}));
        }
        EXPECT_TRUE(QFileInfo::exists(path + u".unreadable"_s) || QFileInfo(path + u".unreadable"_s).isSymLink());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contents(other), QByteArray("kept as it is\n"));
        const QString logged = log.lines(u"Links"_s).join(u'\n');
        EXPECT_TRUE(logged.contains(u"moved aside"_s)) << logged.toStdString();
        LinkJournalFile reread(path, testLog());
        EXPECT_EQ(textsOf(reread.left()), QStringList{u"https://after.example/"_s});
    }
}
