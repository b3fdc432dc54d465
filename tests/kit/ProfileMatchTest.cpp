#include "QtPrinters.h"
#include "kit/ProfileMatch.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    QString title;
    QStringList names;
    std::optional<QString> expected;
};

} // namespace

TEST(ProfileMatch, TitleCases) {
    const Case cases[] = {
        {u"Quarterly report – Work"_s, {u"Work"_s, u"Personal"_s}, u"Work"_s},
        {u"Work and personal notes"_s, {u"Work"_s, u"Personal"_s}, std::nullopt},
        {u"Development build"_s, {u"Dev"_s}, std::nullopt},
        {u"Workbench Work"_s, {u"Work"_s}, u"Work"_s},
        {u"Workbench"_s, {u"Work"_s}, std::nullopt},
        {u"CAFÉ menu"_s, {u"Cafe"_s}, u"Cafe"_s},
        {u"cafe menu"_s, {u"Café"_s}, u"Café"_s},
        {u"Cafe\u0301 menu"_s, {u"Café"_s}, u"Café"_s}, // combining accent is part of the letter
        {u"Team+ standup"_s, {u"Team"_s, u"Team+"_s}, u"Team+"_s},
        {u"Work inbox"_s, {u"Work"_s, u"Work"_s}, u"Work"_s},
        {u"work"_s, {u"Work"_s, u"work"_s}, std::nullopt},
        {u"Work Personal — Mail"_s, {u"Work"_s, u"Work Personal"_s}, u"Work Personal"_s},
        {u"Acme_2 board"_s, {u"Acme_2"_s}, u"Acme_2"_s},
        {u"Acme_2 board"_s, {u"Acme"_s}, u"Acme"_s},
        {u""_s, {u"Work"_s}, std::nullopt},
        {u"Work"_s, {}, std::nullopt},
        {u"Work"_s, {u""_s, u""_s}, std::nullopt},
        {u"[Work]"_s, {u"Work"_s}, u"Work"_s},
        {u"Work2 board"_s, {u"Work"_s}, std::nullopt},       // a digit is part of the word
        {u"ÉcoleWork"_s, {u"Work"_s}, std::nullopt},         // accented letter before counts
        {u"Работа — почта"_s, {u"работа"_s}, u"работа"_s}, // any script, any case
        {u"🙂Work🙂"_s, {u"Work"_s}, u"Work"_s},             // emoji are no letters
        {u"X"_s, {u"X"_s}, u"X"_s},
        {u"Cafés"_s, {u"Cafe"_s}, std::nullopt},
        {u"café"_s, {u"Cafe"_s, u"Café"_s}, std::nullopt},   // each occurs in the other
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileMatch::profile(c.title, c.names), c.expected)
            << c.title.toStdString() << " / " << c.names.join(u", "_s).toStdString();
}

TEST(ProfileMatch, HostileTitlesAreSafe) {
    const QString longTitle = QString(u"Work"_s).repeated(2000);
    EXPECT_EQ(ProfileMatch::profile(longTitle, {u"Work"_s}), std::nullopt);
    EXPECT_EQ(ProfileMatch::profile(longTitle + u" Work"_s, {u"Work"_s}), u"Work"_s);
    const QString lone = QString(QChar(0xD800)) + u" Work \u0301"_s; // unpaired surrogate, lone mark
    EXPECT_EQ(ProfileMatch::profile(lone, {u"Work"_s}), u"Work"_s);
    // A lone mark at the start folds to nothing: after the first "Work", not a word here, the
    // search moves on to the second.
    EXPECT_EQ(ProfileMatch::profile(u"\u0301Workshop Work"_s, {u"Work"_s}), u"Work"_s);
}
