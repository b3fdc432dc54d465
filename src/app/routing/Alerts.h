#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace corvane {

struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons; // the first is the default
};

// Modal alerts, floating above other windows. The real one is a message box; tests answer
// them themselves. Completes with the index of the chosen button.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual QCoro::Task<int> run(Alert alert) = 0;
};

} // namespace corvane
