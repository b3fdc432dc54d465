#include "QtPrinters.h"
#include "safari/SafariMenuText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace corvane {
// GoogleTest finds this through argument-dependent lookup, so it has to stand in the namespace of
// the type. The placeholder is put back between the affixes: French prints as "Nouvelle fenêtre
// %@" / "Nouvelle fenêtre privée".
inline void PrintTo(const SafariMenuText& t, std::ostream* os) {
    *os << '"' << t.prefix.toStdString() << "%@" << t.suffix.toStdString() << "\" / \""
        << t.privateWindowTitle.toStdString() << '"';
}
} // namespace corvane

namespace {

// The macro must expand to a string literal, since it is joined with the path at compile time.
const QString fixtureFramework = QStringLiteral(CORVANE_FORMATS_FIXTURES "/Safari.framework");

// French has nothing after the name, and its private title begins with its own prefix: taking off
// the affixes alone would yield a profile "privée". German has text on both sides of the name.
const SafariMenuText french{u"Nouvelle fenêtre "_s, u""_s, u"Nouvelle fenêtre privée"_s};
const SafariMenuText german{u"Neues Fenster „"_s, u"“"_s, u"Neues privates Fenster"_s};

} // namespace

TEST(SafariMenuText, EnglishWording) {
    const SafariMenuText& en = SafariMenuText::english();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(en, (SafariMenuText{u"New "_s, u" Window"_s, u"New Private Window"_s}));
    EXPECT_EQ(en.menuTitle(u"Work"_s), u"New Work Window"_s);
    EXPECT_EQ(en.profileName(u"New Work Window"_s), u"Work"_s);
}

TEST(SafariMenuText, FormatSplitsAroundTheFirstPlaceholder) {
    // No affixes means that the format must be refused. With two placeholders the second stays in
    // the suffix as plain text, and in "%%@" the first percent sign stays in the prefix.
    const struct {
        QString format;
        std::optional<std::pair<QString, QString>> affixes;
    } cases[] = {
        {u"New %@ Window"_s, std::pair{u"New "_s, u" Window"_s}},
        {u"New %1$@ Window"_s, std::pair{u"New "_s, u" Window"_s}},
        {u"%@"_s, std::pair{u""_s, u""_s}},
        {u"100% %@ – %@"_s, std::pair{u"100% "_s, u" – %@"_s}}, // "% %" is no placeholder
        {u"Neues Fenster „%1$@“"_s, std::pair{u"Neues Fenster „"_s, u"“"_s}},
        {u"New Window"_s, std::nullopt},
        {u"New % @ Window"_s, std::nullopt},
        {u"New %\u00A0@ Window"_s, std::nullopt}, // a no-break space is white space too
        {u"New %%@ Window"_s, std::pair{u"New %"_s, u" Window"_s}},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto text = SafariMenuText::fromFormat(c.format, u"Private"_s);
        // This has to be fatal: the comparison below dereferences c.affixes, which is allowed only
        // when it holds a value.
        ASSERT_EQ(text.has_value(), c.affixes.has_value()) << c.format.toStdString();
        if (text) {
            EXPECT_EQ(*text, (SafariMenuText{c.affixes->first, c.affixes->second, u"Private"_s}))
                << c.format.toStdString();
        }
    }
}

TEST(SafariMenuText, FromStringsNeedsBothKeys) {
    // The keys are the English wordings, the values their translations. A key that isn't needed,
    // such as "Close Tab", does no harm.
    EXPECT_EQ(SafariMenuText::fromStrings({{u"New %@ Window"_s, u"Nouvelle fenêtre %@"_s},
                                           {u"New Private Window"_s, u"Nouvelle fenêtre privée"_s},
                                           {u"Close Tab"_s, u"Fermer l’onglet"_s}}),
              french);
    EXPECT_FALSE(SafariMenuText::fromStrings({{u"New %@ Window"_s, u"Nouvelle fenêtre %@"_s}}));
    EXPECT_FALSE(SafariMenuText::fromStrings({{u"New Private Window"_s, u"Privé"_s}}));
    // Both keys are present, but the translated format has no placeholder to split at, so the
    // result is still nothing.
    EXPECT_FALSE(SafariMenuText::fromStrings({{u"New %@ Window"_s, u"Nouvelle fenêtre"_s},
                                              {u"New Private Window"_s, u"Privé"_s}}));
}

TEST(SafariMenuText, ProfileNameFromATitle) {
    const SafariMenuText& en = SafariMenuText::english();
    // The affixes may not overlap. "New Window" has 10 characters while "New " and " Window" need
    // 4 + 7 = 11, so their shared space can't serve both. Only one pair is taken off, which is why
    // "New New Window Window" gives "New Window".
    const struct {
        const SafariMenuText& text;
        QString title;
        std::optional<QString> name;
    } cases[] = {
        {en, u"New X Window"_s, u"X"_s},
        {en, u"New New Window Window"_s, u"New Window"_s},
        {en, u"New 🇩🇪 Window"_s, u"🇩🇪"_s},
        {en, u"New 👩‍👩‍👧 Window"_s, u"👩‍👩‍👧"_s},
        {en, u"New Private Window"_s, std::nullopt},
        {en, u"New Window"_s, std::nullopt},
        {en, u"New  Window"_s, std::nullopt}, // the name would be empty
        {en, u"New Tab"_s, std::nullopt},
        {en, u"new Work Window"_s, std::nullopt},
        {en, u""_s, std::nullopt},
        // A mark that combines with the prefix's space: the title doesn't start with "New ".
        {en, u"New \u0301Work Window"_s, std::nullopt},
        {en, u"New \u0301 Window"_s, std::nullopt},
        // The private title of French also has French's profile shape; it is still no profile.
        {french, u"Nouvelle fenêtre privée"_s, std::nullopt},
        {french, u"Nouvelle fenêtre Travail"_s, u"Travail"_s},
        {german, u"Neues Fenster „Arbeit“"_s, u"Arbeit"_s},
        {german, u"Neues Fenster „“"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text.profileName(c.title), c.name) << c.title.toStdString();
}

TEST(SafariMenuText, ProfilesKeepOrderAndDropRepeats) {
    // Names come in the order of their first appearance: the second "Work" is dropped, and the tab
    // and private items give no name.
    EXPECT_EQ(SafariMenuText::english().profiles({u"New Work Window"_s, u"New Tab"_s,
                                                  u"New Home Window"_s, u"New Private Window"_s,
                                                  u"New Work Window"_s}),
              (QStringList{u"Work"_s, u"Home"_s}));
}

TEST(SafariMenuText, EnglishPrivateItemDecidesWithoutAskingForTranslations) {
    int calls = 0;
    const auto localized = [&] {
        ++calls;
        return QList<SafariMenuText>{french};
    };
    // By names alone French would win, two to none, as "New Window" holds no name. The English
    // private title has to settle it before any counting.
    const QStringList titles{u"New Window"_s, u"New Private Window"_s, u"Nouvelle fenêtre A"_s,
                             u"Nouvelle fenêtre B"_s};
    EXPECT_EQ(SafariMenuText::matching(titles, localized), SafariMenuText::english());
    EXPECT_EQ(calls, 0);

    // Without the English private title the callback is needed, and it is asked once.
    EXPECT_EQ(SafariMenuText::matching({u"Nouvelle fenêtre A"_s}, localized), french);
    EXPECT_EQ(calls, 1);
}

TEST(SafariMenuText, MatchingChoosesTheBestCandidate) {
    // A wording whose prefix is long in code units but short in characters.
    const SafariMenuText decomposed{u"e\u0301e\u0301e\u0301e\u0301 "_s, u""_s, u"P1"_s};
    // The prefix above is 9 code units but 5 characters; this one is 7 of either. Both wordings
    // find one name, so length decides: 7 beats 5, whereas code units would give 9 against 7.
    const SafariMenuText plain{u"abcdef "_s, u""_s, u"P2"_s};
    const SafariMenuText shortFrench{u"Nouvelle "_s, u""_s, u"Nouvelle privée"_s};
    // Most winners stand last in their list, so that taking the first candidate would fail. In the
    // first case German finds two names to one and loses only because the French private title is
    // present. In the second it wins two to one although its affixes are shorter, 16 characters to
    // 17.
    const struct {
        const char* what;
        QStringList titles;
        QList<SafariMenuText> localized;
        SafariMenuText expected;
    } cases[] = {
        {"a present private title filters the candidates",
         {u"Nouvelle fenêtre privée"_s, u"Neues Fenster „A“"_s, u"Neues Fenster „B“"_s,
          u"Nouvelle fenêtre C"_s},
         {german, french},
         french},
        {"without a private title, most names wins",
         {u"Neues Fenster „A“"_s, u"Neues Fenster „B“"_s, u"Nouvelle fenêtre C"_s},
         {french, german},
         german},
        {"same count: longer affixes win",
         {u"Nouvelle fenêtre C"_s},
         {shortFrench, french},
         french},
        {"same count and same affix length: the earlier one stays",
         {u"Nouvelle fenêtre C"_s},
         {french, SafariMenuText{u"Nouvelle fenêtre "_s, u""_s, u"Autre"_s}},
         french},
        {"affix length counts characters, not code units",
         {u"e\u0301e\u0301e\u0301e\u0301 Foo"_s, u"abcdef Bar"_s},
         {decomposed, plain},
         plain},
        {"no names anywhere: a tie at zero, so the longest wording",
         {u"Datei"_s, u"Öffnen"_s},
         {german, french},
         french},
        {"no translations at all",
         {u"Nouvelle fenêtre C"_s},
         {},
         SafariMenuText::english()},
        {"two private titles present: they compete between themselves",
         {u"Nouvelle fenêtre privée"_s, u"Neues privates Fenster"_s, u"Neues Fenster „A“"_s,
          u"Nouvelle fenêtre B"_s, u"Nouvelle fenêtre C"_s},
         {german, french},
         french},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafariMenuText::matching(c.titles, [&] { return c.localized; }), c.expected)
            << c.what;
}

TEST(SafariMenuText, LoadsTheTranslationsThatFit) {
    // Base has no table, ja has a non-text value, nl lacks the private key, pt is not a
    // property list; de is a binary property list with a positional placeholder.
    const QList<SafariMenuText> expected{german, SafariMenuText::english(), french};
    // Lists compare in order, so the sequence German, English, French is part of what is checked.
    // Unusable tables are left out without failing the load.
    EXPECT_EQ(SafariMenuText::loadLocalized(fixtureFramework), expected);
}

TEST(SafariMenuText, LoadsAFlatBundleToo) {
    QTemporaryDir dir;
    // An invalid QTemporaryDir has an empty path, which QDir takes as the current directory;
    // stopping here keeps the test from writing there.
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"fr.lproj"_s));
    // QFile::copy makes no folders, so the language folder must exist first. It sits directly in
    // the bundle, with no "Resources" level.
    ASSERT_TRUE(QFile::copy(fixtureFramework + u"/Resources/fr.lproj/Localizable.strings"_s,
                            dir.filePath(u"fr.lproj/Localizable.strings"_s)));
    EXPECT_EQ(SafariMenuText::loadLocalized(dir.path()), QList<SafariMenuText>{french});
}

TEST(SafariMenuText, MissingFrameworkGivesNothing) {
    QTemporaryDir dir;
    // A folder that can't be read gives no list at all, while a readable one without tables gives
    // an empty list; callers can tell the two apart.
    EXPECT_EQ(SafariMenuText::loadLocalized(dir.filePath(u"Safari.framework"_s)), std::nullopt);
    EXPECT_EQ(SafariMenuText::loadLocalized(dir.path()), QList<SafariMenuText>{}) << "readable, no tables";
}

TEST(SafariMenuText, SystemTranslationsAreReadOnceAndAnUnreadableFolderIsToldOnce) {
    // The expectations below hold only where the default framework is absent.
    if (QFileInfo::exists(SafariMenuText::defaultFrameworkPath))
        GTEST_SKIP() << "this machine has Safari";
    int told = 0;
    EXPECT_TRUE(SafariMenuText::localizedMenuTexts([&] { ++told; }).isEmpty());
    // Comparing addresses shows that both calls return the same stored list, not equal copies. The
    // callback is passed a second time, yet the count must stay at one.
    EXPECT_EQ(&SafariMenuText::localizedMenuTexts([&] { ++told; }), &SafariMenuText::localizedMenuTexts());
    EXPECT_EQ(told, 1);
}
