#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QtCore/qnamespace.h>

#include <optional>

namespace corvane::linux_desktop {

// The modifier keys held now, as GNOME Shell knows them: on Wayland no other program learns
// them while another app has the focus, so Corvane's Shell extension (the one that reports the
// focused window) answers for it. Only the bus name org.gnome.Shell is asked.
class GnomeShellKeys {
public:
    explicit GnomeShellKeys(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Sends the question without waiting for the answer.
    void ask();
    // The answer to the last ask(), waited for at most a moment; none where the Shell didn't
    // answer (the extension off, or one from before it could tell).
    std::optional<Qt::KeyboardModifiers> answer();

    // Clutter's modifier mask as Qt's modifiers: Alt is Mod1, the Super key Super or Mod4.
    static Qt::KeyboardModifiers modifiersOfMask(quint32 mask);

private:
    QDBusConnection bus_;
    std::optional<QDBusPendingCall> pending_;
};

} // namespace corvane::linux_desktop
