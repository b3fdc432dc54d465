#include "kit/ShortcutKey.h"

#include "kit/DecimalInteger.h"

#include <array>
#include <utility>

namespace corvane {

namespace {

// Virtual key codes of the ANSI top-row digit keys 1 to 9.
constexpr std::array<std::pair<quint16, int>, 9> digitKeys{{
    {18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5}, {22, 6}, {26, 7}, {28, 8}, {25, 9},
}};

// Virtual key codes of the ANSI letter keys, by physical position.
constexpr std::array<std::pair<quint16, char16_t>, 26> letterKeys{{
    {0, u'a'},  {11, u'b'}, {8, u'c'},  {2, u'd'},  {14, u'e'}, {3, u'f'},  {5, u'g'},
    {4, u'h'},  {34, u'i'}, {38, u'j'}, {40, u'k'}, {37, u'l'}, {46, u'm'}, {45, u'n'},
    {31, u'o'}, {35, u'p'}, {12, u'q'}, {15, u'r'}, {1, u's'},  {17, u't'}, {32, u'u'},
    {9, u'v'},  {13, u'w'}, {7, u'x'},  {16, u'y'}, {6, u'z'},
}};

} // namespace

std::optional<int> ShortcutKey::digit() const {
    if (const auto typed = readDecimalInteger(characters); typed && *typed >= 1 && *typed <= 9)
        return static_cast<int>(*typed);
    for (const auto& [code, value] : digitKeys)
        if (code == keyCode)
            return value;
    return std::nullopt;
}

std::optional<QChar> ShortcutKey::letter() const {
    if (layoutTypesLatin) {
        const QString lower = characters.toLower();
        if (lower.size() == 1 && lower.front().unicode() < 0x80 && lower.front().isLetter())
            return lower.front();
        return std::nullopt;
    }
    for (const auto& [code, value] : letterKeys)
        if (code == keyCode)
            return QChar(value);
    return std::nullopt;
}

} // namespace corvane
