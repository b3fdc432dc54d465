#pragma once

#include <QFlags>
#include <QString>

namespace corvane {

// The modifier keys Corvane acts on. On a PC keyboard Option is Alt and Command is Control;
// Super is the PC's "Windows" key, which the Mac doesn't have.
enum class Modifier : quint8 {
    shift = 0x1,
    option = 0x2,
    command = 0x4,
    super = 0x8,
};
Q_DECLARE_FLAGS(Modifiers, Modifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(Modifiers)

// A modifier's name in the settings, the same on every desktop.
inline QString storedName(Modifier modifier) {
    switch (modifier) {
    case Modifier::shift: return QStringLiteral("shift");
    case Modifier::option: return QStringLiteral("option");
    case Modifier::command: return QStringLiteral("command");
    case Modifier::super: return QStringLiteral("super");
    }
    return {};
}

// A key by where it sits on the keyboard (the US layout's labels), whatever the active layout
// types there, so that shortcuts keep their places under Cyrillic, Greek or AZERTY.
enum class KeyPosition : quint8 {
    digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    returnKey, enter, escape, up, down,
};

// The digit 1–9 of a top-row key position; none for any other key.
constexpr int digitOf(KeyPosition position) {
    return position <= KeyPosition::digit9 ? int(position) - int(KeyPosition::digit1) + 1 : 0;
}

// The Latin letter of a letter key position; none (0) for any other key.
constexpr char16_t letterOf(KeyPosition position) {
    return position >= KeyPosition::a && position <= KeyPosition::z
               ? char16_t(u'a' + (int(position) - int(KeyPosition::a)))
               : char16_t(0);
}

} // namespace corvane
