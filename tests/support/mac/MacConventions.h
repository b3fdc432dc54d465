#pragma once

#include "platform/DesktopConventions.h"

namespace corvane {

// How the Mac names things (⌥, System Settings, Accessibility access), and that Safari alone is
// on before the user chooses.
extern const DesktopConventions macConventions;

} // namespace corvane
