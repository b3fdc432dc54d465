#pragma once

#include <QtGlobal>

#include <optional>

namespace corvane {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // Whether the current layout types Latin (ASCII) letters; true when it cannot be told.
    virtual bool isLatin() const = 0;
    // The Mac virtual key code of the key at the physical position of a native scan code (as
    // QKeyEvent::nativeScanCode reports it), so that shortcuts follow positions, not letters.
    virtual std::optional<quint16> virtualKeyCode(quint32 nativeScanCode) const = 0;
};

} // namespace corvane
