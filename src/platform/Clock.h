#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

namespace corvane {

// A monotonic clock that keeps counting while the computer sleeps, and waits on it.
class Clock {
public:
    virtual ~Clock() = default;

    // Time since an arbitrary fixed point; only differences mean something.
    virtual std::chrono::nanoseconds now() const = 0;
    // Suspends the calling coroutine; the event loop keeps running meanwhile.
    virtual QCoro::Task<> sleep(std::chrono::nanoseconds duration) = 0;
};

} // namespace corvane
