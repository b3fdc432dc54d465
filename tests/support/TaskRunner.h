#pragma once

#include <qcoro/qcorotask.h>

// Runs a task to its end, with the event loop turning meanwhile (the simulated clock wakes its
// sleepers from the event loop).
template <class T> T runTask(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Turns the event loop until `done` holds or five seconds have passed; whether it holds.
inline bool turnEventLoopUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
