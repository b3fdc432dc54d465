#pragma once

#include "platform/Keys.h"

#include <QChar>
#include <QString>

#include <optional>

namespace corvane {

// One key press reduced to what the prompt's shortcuts need: the digit 1–9 or the Latin
// letter it stands for, on any keyboard layout. The position is the key's place on the
// keyboard (the same on every layout); the caller tells whether the layout types Latin letters.
struct ShortcutKey {
    QString characters; // as typed, ignoring modifiers
    std::optional<KeyPosition> position;
    bool layoutTypesLatin = true;

    // A typed digit counts first, then the key's place in the top row: AZERTY types its digits
    // with Shift, and its unshifted digit keys (which type "&", "é"…) still choose, as do US
    // keys typing "!" or "@" with Shift held.
    std::optional<int> digit() const;
    // On a Latin layout the typed letter, as the layout places it; on any other layout the
    // letter of the key's position, so the same keys work under Cyrillic or Greek.
    std::optional<QChar> letter() const;

    friend bool operator==(const ShortcutKey&, const ShortcutKey&) = default;
};

} // namespace corvane
