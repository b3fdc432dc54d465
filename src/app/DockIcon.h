#pragma once

#include "platform/AppActivation.h"

#include <QList>
#include <QObject>

class QWidget;

namespace corvane {

// Corvane lives in the tray; while one of its windows that needs finding (Settings, Welcome)
// is open, it is a regular application, so the window shows in the task switcher and the
// desktop's usual commands reach it. Tracks those windows and switches the activation policy.
class DockIcon final : public QObject {
    Q_OBJECT
public:
    // `activation` is none where the desktop has no such switch: the windows are only tracked.
    explicit DockIcon(AppActivation* activation, QObject* parent = nullptr);

    // A window that has just been put on screen; showing it again while tracked changes nothing.
    void show(QWidget* window);
    // A tracked window closes (or hides: Qt's close is a hide). Anything else changes nothing.
    void windowWillClose(QObject* object);

    // The tracked windows, in the order they were shown.
    const QList<QObject*>& windows() const { return windows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget(QObject* window);

    AppActivation* activation_;
    // Compared by identity only, as objects: a window being destroyed is no longer a widget. A
    // window leaves the list when it closes or is destroyed.
    QList<QObject*> windows_;
};

} // namespace corvane
