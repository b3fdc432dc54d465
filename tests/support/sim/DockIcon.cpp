#include "sim/DockIcon.h"

#include <QEvent>
#include <QWidget>

namespace corvane::sim {

DockIcon::DockIcon(SimActivation& activation, QObject* parent)
    : QObject(parent), activation_(activation) {}

void DockIcon::windowShown(QWidget* window) {
    if (!window || windows_.contains(window))
        return;
    windows_.append(window);
    window->installEventFilter(this);
    // Deleting an open window need not send a hide event first.
    connect(window, &QObject::destroyed, this, &DockIcon::forget);
    activation_.setActivationPolicy(ActivationPolicy::regular);
}

void DockIcon::windowWillClose(QObject* object) {
    const auto* window = qobject_cast<QWidget*>(object);
    if (!window || !window->isWindow())
        return;
    forget(object);
}

bool DockIcon::eventFilter(QObject* watched, QEvent* event) {
    // A spontaneous hide is the desktop minimising the window: it is still open.
    if (event->type() == QEvent::Hide && !event->spontaneous())
        windowWillClose(watched);
    return QObject::eventFilter(watched, event);
}

void DockIcon::forget(QObject* window) {
    if (windows_.removeAll(window) == 0)
        return;
    window->removeEventFilter(this);
    disconnect(window, &QObject::destroyed, this, &DockIcon::forget);
    if (windows_.isEmpty())
        activation_.setActivationPolicy(ActivationPolicy::accessory);
}

} // namespace corvane::sim
