#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace corvane {

struct Alert {
    // What a button does, which places it where the desktop wants it and tells what the keyboard
    // and the window's close answer.
    enum class Role {
        confirm, // does what the alert offers
        action,  // does something beside that (copies the link where opening it is offered)
        cancel,  // does nothing: Escape, closing the alert and quitting answer it
    };

    QString message;
    QString informativeText;
    QStringList buttons; // the first is the default
    // One for each button; a button past its end confirms. An alert of more than one button has
    // a cancel button, or nothing can close it but a click.
    QList<Role> roles;
};

// Modal alerts, floating above other windows. The real one is a message box; tests answer
// them themselves. Completes with the index of the chosen button.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual QCoro::Task<int> run(Alert alert) = 0;
};

} // namespace corvane
