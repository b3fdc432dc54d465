#include "app/prompt/ShortcutKey.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {
using P = KeyPosition;
constexpr std::optional<KeyPosition> none = std::nullopt;
} // namespace

TEST(ShortcutKey, DigitFromTypedTextThenFromKeyPosition) {
    const struct {
        QString characters;
        std::optional<KeyPosition> position;
        std::optional<int> digit;
    } cases[] = {
        {u"3"_s, none, 3},
        {u"3"_s, P::digit1, 3},       // the typed digit wins over the position
        {u"&"_s, P::digit1, 1},       // AZERTY's unshifted 1 key
        {u"é"_s, P::digit2, 2},       // AZERTY's unshifted 2 key
        {u"0"_s, P::digit0, std::nullopt},
        {u""_s, P::digit9, 9},
        {u"12"_s, P::digit3, 3},      // outside 1–9: the key decides
        {u"12"_s, none, std::nullopt},
        {u"+4"_s, none, 4},
        {u"-4"_s, none, std::nullopt},
        {u" 4"_s, none, std::nullopt},
        {u"٤"_s, none, std::nullopt}, // Arabic-Indic four is not an ASCII digit
        {u"99999999999999999999999"_s, P::digit8, 8},
        {u"5"_s, P::digit5, 5},
        {u"x"_s, P::digit6, 6},
        {u"x"_s, P::digit7, 7},
        // With Shift held: the digit it types, else its place.
        {u"1"_s, P::digit1, 1},       // AZERTY, Czech: Shift types the digit
        {u"!"_s, P::digit1, 1},       // Shift+1 on a US layout
        {u"\""_s, P::digit2, 2},      // Shift+2 on a German one
        {u"7"_s, P::digit2, 7},       // Programmer Dvorak types its digits elsewhere
        {u"@"_s, none, std::nullopt}, // no place known, no digit typed
    };
    for (const auto& c : cases)
        EXPECT_EQ((ShortcutKey{c.characters, c.position, true}.digit()), c.digit)
            << c.characters.toStdString() << " / " << (c.position ? int(*c.position) : -1);
}

TEST(ShortcutKey, LetterFollowsALatinLayoutAndThePositionOtherwise) {
    const struct {
        QString characters;
        std::optional<KeyPosition> position;
        bool latin;
        std::optional<QChar> letter;
    } cases[] = {
        {u"N"_s, P::n, true, u'n'},
        {u"a"_s, P::q, true, u'a'},             // AZERTY's A key sits where QWERTY has Q
        {u"é"_s, P::digit2, true, std::nullopt},
        {u"e\u0301"_s, P::e, true, std::nullopt}, // e + combining accent is not a plain e
        {u"ab"_s, P::a, true, std::nullopt},
        {u""_s, P::a, true, std::nullopt},
        {u"1"_s, P::digit1, true, std::nullopt},
        {u"1"_s, P::digit1, false, std::nullopt},
        {u"т"_s, P::n, true, std::nullopt},    // Cyrillic on a layout that claims Latin
        {u"т"_s, P::n, false, u'n'},
        {u"ф"_s, P::a, false, u'a'},
        {u"я"_s, P::z, false, u'z'},
        {u"q"_s, P::escape, false, std::nullopt},    // not a letter key's position
    };
    for (const auto& c : cases)
        EXPECT_EQ((ShortcutKey{c.characters, c.position, c.latin}.letter()), c.letter)
            << c.characters.toStdString() << " / " << (c.position ? int(*c.position) : -1) << " / " << c.latin;
}

TEST(ShortcutKey, EveryLetterPositionOnANonLatinLayout) {
    for (int i = 0; i < 26; ++i) {
        const auto position = KeyPosition(int(KeyPosition::a) + i);
        EXPECT_EQ((ShortcutKey{u"ж"_s, position, false}.letter()), QChar(u'a' + i)) << i;
        EXPECT_EQ((ShortcutKey{u"ж"_s, position, true}.digit()), std::nullopt) << i;
    }
}
