#pragma once

#include "platform/EventState.h"
#include "platform/KeyboardLayout.h"

namespace corvane::sim {

// Keyboard, pointer and screens as a test sets them. Native scan codes are the Mac's virtual key
// codes unless the system reads its own (X key codes on Linux).
class SimInput final : public EventState, public KeyboardLayout {
public:
    using KeyCodes = std::optional<KeyPosition> (*)(quint32 nativeScanCode);
    SimInput() = default;
    explicit SimInput(KeyCodes keyCodes) : keyCodes_(keyCodes) {}

    Modifiers modifierFlags() const override { return modifierFlags_; }
    QPointF pointerLocation() const override { return pointer_; }
    QList<Screen> screens() const override { return screens_; }
    std::optional<Screen> mainScreen() const override {
        if (screens_.isEmpty())
            return std::nullopt;
        return screens_.first();
    }
    bool isLatin() const override { return latin_; }
    std::optional<KeyPosition> keyPosition(quint32 nativeScanCode) const override;

    void setModifierFlags(Modifiers flags) { modifierFlags_ = flags; }
    void setPointer(QPointF location) { pointer_ = location; }
    void setScreens(QList<Screen> screens) { screens_ = std::move(screens); }
    void setLatin(bool latin) { latin_ = latin; }

private:
    Modifiers modifierFlags_;
    QPointF pointer_{100, 100};
    QList<Screen> screens_{Screen{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 800)}};
    bool latin_ = true;
    KeyCodes keyCodes_ = nullptr;
};

} // namespace corvane::sim
