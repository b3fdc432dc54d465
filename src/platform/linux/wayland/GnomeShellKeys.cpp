#include "platform/linux/wayland/GnomeShellKeys.h"

#include <QDBusMessage>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace corvane::linux_desktop {

namespace {

// A link waits on the answer: a Shell slower than this counts as one that can't tell.
constexpr int answerMs = 150;

} // namespace

void GnomeShellKeys::ask() {
    if (!bus_.isConnected())
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.gnome.Shell"_s, u"/com/nerlo/corvane/FocusedWindow"_s, u"com.nerlo.corvane.FocusedWindow"_s,
        u"HeldModifiers"_s);
    pending_ = bus_.asyncCall(call, answerMs);
}

std::optional<Qt::KeyboardModifiers> GnomeShellKeys::answer() {
    if (!pending_)
        return std::nullopt;
    QDBusPendingReply<uint> reply = *std::exchange(pending_, std::nullopt);
    reply.waitForFinished();
    if (reply.isError())
        return std::nullopt;
    return modifiersOfMask(reply.value());
}

Qt::KeyboardModifiers GnomeShellKeys::modifiersOfMask(quint32 mask) {
    constexpr quint32 shift = 1u << 0, control = 1u << 2, mod1 = 1u << 3, mod4 = 1u << 6, super = 1u << 26;
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, mask & shift);
    held.setFlag(Qt::ControlModifier, mask & control);
    held.setFlag(Qt::AltModifier, mask & mod1);
    held.setFlag(Qt::MetaModifier, mask & (super | mod4));
    return held;
}

} // namespace corvane::linux_desktop
