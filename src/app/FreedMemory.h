#pragma once

#include <QObject>
#include <QTimer>

namespace corvane {

// Hands memory that bursts of work freed back to the system once Corvane is idle again.
// Reading or writing a settings file of thousands of choices briefly needs a few megabytes;
// the C library keeps what was freed for later use, so an instance that waits in the tray for
// hours would otherwise hold it all that time.
class FreedMemory : public QObject {
    Q_OBJECT

public:
    explicit FreedMemory(QObject* parent = nullptr);

    // Returns freed memory after `quiet` ms without further calls (a burst of links is one burst).
    void releaseWhenIdle();

    static constexpr int quiet = 2000;

private:
    QTimer timer_;
};

} // namespace corvane
