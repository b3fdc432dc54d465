#include "app/prompt/ShortcutKey.h"

#include "kit/DecimalInteger.h"

namespace corvane {

std::optional<int> ShortcutKey::digit() const {
    if (const auto typed = readDecimalInteger(characters); typed && *typed >= 1 && *typed <= 9)
        return static_cast<int>(*typed);
    if (position)
        if (const int value = digitOf(*position); value >= 1)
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
    if (position)
        if (const char16_t value = letterOf(*position))
            return QChar(value);
    return std::nullopt;
}

} // namespace corvane
