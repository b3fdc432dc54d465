#pragma once

#include <QObject>

namespace corvane {

// Whether the desktop shows tray icons (status items) now. A panel often starts after the
// applications of a login, and may restart, so its arrival is told rather than asked once.
class StatusArea : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isAvailable() const { return available_; }

Q_SIGNALS:
    void availabilityChanged(bool available);

protected:
    void setAvailable(bool available) {
        if (available_ == available)
            return;
        available_ = available;
        Q_EMIT availabilityChanged(available);
    }

private:
    bool available_ = false;
};

} // namespace corvane
