#pragma once

#include "platform/WindowPresence.h"
#include "sim/SimActivation.h"

#include <QList>
#include <QObject>

namespace corvane::sim {

// On the Mac, Corvane lives in the menu bar; while one of its windows that needs finding
// (Settings, Welcome) is open, it is a regular application, so the window shows in the Dock and
// the application switcher. Tracks those windows and switches the activation policy.
class DockIcon final : public QObject, public WindowPresence {
    Q_OBJECT
public:
    explicit DockIcon(SimActivation& activation, QObject* parent = nullptr);

    // A window that has just been put on screen; showing it again while tracked changes nothing.
    void windowShown(QWidget* window) override;
    // A tracked window closes (or hides: Qt's close is a hide). Anything else changes nothing.
    void windowWillClose(QObject* object);

    // The tracked windows, in the order they were shown.
    const QList<QObject*>& windows() const { return windows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget(QObject* window);

    SimActivation& activation_;
    // Compared by identity only, as objects: a window being destroyed is no longer a widget. A
    // window leaves the list when it closes or is destroyed.
    QList<QObject*> windows_;
};

} // namespace corvane::sim
