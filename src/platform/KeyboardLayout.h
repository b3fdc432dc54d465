#pragma once

#include "platform/Keys.h"

#include <QtGlobal>

#include <optional>

namespace corvane {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // Whether the current layout types Latin (ASCII) letters; true when it cannot be told.
    virtual bool isLatin() const = 0;
    // The position of the key with a native scan code (as QKeyEvent::nativeScanCode reports
    // it); none for a key the prompt has no use for or a code the desktop doesn't know.
    virtual std::optional<KeyPosition> keyPosition(quint32 nativeScanCode) const = 0;
};

} // namespace corvane
