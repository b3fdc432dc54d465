#include "kit/ShortcutKey.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace Qt::StringLiterals;

TEST(ShortcutKey, DigitFromTypedTextThenFromKeyPosition) {
    const struct {
        QString characters;
        quint16 keyCode;
        std::optional<int> digit;
    } cases[] = {
        {u"3"_s, 99, 3},
        {u"3"_s, 18, 3},       // the typed digit wins over the position
        {u"&"_s, 18, 1},       // AZERTY's unshifted 1 key
        {u"é"_s, 19, 2},       // AZERTY's unshifted 2 key
        {u"0"_s, 29, std::nullopt},
        {u""_s, 25, 9},
        {u"12"_s, 20, 3},      // outside 1–9: the key decides
        {u"12"_s, 99, std::nullopt},
        {u"+4"_s, 99, 4},
        {u"-4"_s, 99, std::nullopt},
        {u" 4"_s, 99, std::nullopt},
        {u"٤"_s, 99, std::nullopt}, // Arabic-Indic four is not an ASCII digit
        {u"99999999999999999999999"_s, 28, 8},
        {u"5"_s, 23, 5},
        {u"x"_s, 22, 6},
        {u"x"_s, 26, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ((ShortcutKey{c.characters, c.keyCode, true}.digit()), c.digit)
            << c.characters.toStdString() << " / " << c.keyCode;
}

TEST(ShortcutKey, LetterFollowsALatinLayoutAndThePositionOtherwise) {
    const struct {
        QString characters;
        quint16 keyCode;
        bool latin;
        std::optional<QChar> letter;
    } cases[] = {
        {u"N"_s, 45, true, u'n'},
        {u"a"_s, 12, true, u'a'},             // AZERTY's A key sits where QWERTY has Q
        {u"é"_s, 19, true, std::nullopt},
        {u"e\u0301"_s, 14, true, std::nullopt}, // e + combining accent is not a plain e
        {u"ab"_s, 0, true, std::nullopt},
        {u""_s, 0, true, std::nullopt},
        {u"1"_s, 18, true, std::nullopt},
        {u"1"_s, 18, false, std::nullopt},
        {u"т"_s, 45, true, std::nullopt},    // Cyrillic on a layout that claims Latin
        {u"т"_s, 45, false, u'n'},
        {u"ф"_s, 0, false, u'a'},
        {u"я"_s, 6, false, u'z'},
        {u"q"_s, 50, false, std::nullopt},    // not a letter key's position
    };
    for (const auto& c : cases)
        EXPECT_EQ((ShortcutKey{c.characters, c.keyCode, c.latin}.letter()), c.letter)
            << c.characters.toStdString() << " / " << c.keyCode << " / " << c.latin;
}

TEST(ShortcutKey, EveryLetterPositionOnANonLatinLayout) {
    // The ANSI positions, a to z.
    const quint16 codes[26] = {0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46,
                               45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6};
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ((ShortcutKey{u"ж"_s, codes[i], false}.letter()), QChar(u'a' + i)) << codes[i];
}
