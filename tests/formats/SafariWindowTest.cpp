#include "QtPrinters.h"
#include "safari/AppleScript.h"
#include "safari/SafariWindow.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace corvane {
inline void PrintTo(const SafariWindow& w, std::ostream* os) {
    *os << w.id << " \"" << w.title.toStdString() << '"';
}
} // namespace corvane

TEST(SafariWindow, ParsesTheListing) {
    const QString listing = u"12\tWork — Example\n"
                            u"x\tTitle\n"
                            u"no tab here\n"
                            u"\n"
                            u"13\t\n"
                            u"14\tA\tB\t\n"
                            u"\tNo id\n"
                            u" 15\tSpace before the id\n"
                            u"16 \tSpace after the id\n"
                            u"+17\tSigned\n"
                            u"-18\tNegative\n"
                            u"99999999999999999999\tToo big\n"
                            u"1e3\tNot decimal\n"
                            u"٣\tArabic-Indic digit\n"
                            u"19\tLast line without a line feed"_s;
    const QList<SafariWindow> expected{
        {12, u"Work — Example"_s}, {13, u""_s},        {14, u"A\tB\t"_s},
        {17, u"Signed"_s},         {-18, u"Negative"_s}, {19, u"Last line without a line feed"_s},
    };
    EXPECT_EQ(SafariWindow::parse(listing), expected);
    EXPECT_TRUE(SafariWindow::parse(u""_s).isEmpty());
    EXPECT_TRUE(SafariWindow::parse(u"\n\n"_s).isEmpty());
}

TEST(SafariWindow, BelongsToAProfile) {
    // A title belongs when it equals the profile name or continues it with a spaced em dash. As a
    // name may contain that separator itself ("Side — Project"), cutting the title at its first
    // dash would give the wrong name.
    const struct {
        QString title;
        QString profile;
        bool belongs;
    } cases[] = {
        {u"Work"_s, u"Work"_s, true},
        {u"Work — Inbox"_s, u"Work"_s, true},
        {u"Work — "_s, u"Work"_s, true},
        {u"Workshop — Inbox"_s, u"Work"_s, false},
        {u"Work—Inbox"_s, u"Work"_s, false},
        {u"Work - Inbox"_s, u"Work"_s, false},
        {u"work — Inbox"_s, u"Work"_s, false},
        {u"Inbox — Work"_s, u"Work"_s, false},
        {u"Wo"_s, u"Work"_s, false},
        {u"Side — Project — Inbox"_s, u"Side — Project"_s, true},
        {u""_s, u"Work"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((SafariWindow{1, c.title}.belongs(c.profile)), c.belongs)
            << c.title.toStdString() << " / " << c.profile.toStdString();
}

TEST(AppleScript, LiteralEscapesBackslashesThenQuotes) {
    // Order matters for a backslash followed by a quote. Backslashes first gives three backslashes
    // and the quote; quotes first would give four and a bare quote, which ends the literal early.
    // Line feeds and tabs pass through unchanged.
    const struct {
        QString text;
        QString literal;
    } cases[] = {
        {u""_s, u"\"\""_s},
        {u"https://example.com/?q=a b"_s, u"\"https://example.com/?q=a b\""_s},
        {u"say \"hi\""_s, u"\"say \\\"hi\\\"\""_s},
        {u"C:\\path"_s, u"\"C:\\\\path\""_s},
        // A quote after a backslash must not come out as an escaped backslash and a bare quote.
        {u"\\\""_s, u"\"\\\\\\\"\""_s},
        {u"x\" & (do shell script \"id\") & \""_s,
         u"\"x\\\" & (do shell script \\\"id\\\") & \\\"\""_s},
        {u"line\nbreak\t«data»"_s, u"\"line\nbreak\t«data»\""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppleScript::literal(c.text), c.literal) << c.text.toStdString();
}
