#pragma once

#include "platform/EventState.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/DisplaySession.h"

#include <QtCore/qnamespace.h>

#include <optional>

namespace corvane::linux_desktop {

// Keyboard, pointer and screens through Qt. Alt counts as Option and Control as Command.
class LinuxInput final : public EventState, public KeyboardLayout {
public:
    explicit LinuxInput(const DisplaySession& session) : session_(session) {}

    ~LinuxInput() override;

    Modifiers modifierFlags() const override;
    void askModifierFlags() override;
    QPointF pointerLocation() const override;
    QList<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;

    bool isLatin() const override;
    // X key codes (evdev + 8) of the digit and letter keys.
    std::optional<KeyPosition> keyPosition(quint32 nativeScanCode) const override {
        return keyPositionOfCode(nativeScanCode);
    }
    // The same without a session, for a scripted desktop that types as this one does.
    static std::optional<KeyPosition> keyPositionOfCode(quint32 nativeScanCode);

private:
    // What the X server answered to askModifierFlags(); what Qt says now when it can't answer.
    std::optional<Qt::KeyboardModifiers> answerOfAskedQuery() const;

    const DisplaySession& session_;
    // The sequence number of a pointer query sent to the X server and not yet collected.
    mutable std::optional<unsigned int> askedQuery_;
    // Whether the session was asked and its answer not yet collected.
    mutable bool askedSession_ = false;
};

} // namespace corvane::linux_desktop
