#pragma once

#include <QStringView>

#include <optional>

namespace corvane {

// Reads a whole text as a decimal integer: an optional "+" or "-", then one or more ASCII
// digits and nothing else (no spaces, no other scripts' digits). Nothing on overflow.
std::optional<qint64> readDecimalInteger(QStringView text);

} // namespace corvane
