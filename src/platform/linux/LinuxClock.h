#pragma once

#include "platform/Clock.h"

#include <qcoro/qcorotimer.h>

#include <time.h>

namespace corvane::linux_desktop {

// CLOCK_BOOTTIME keeps counting while the machine sleeps; waits are Qt timers.
class LinuxClock final : public Clock {
public:
    std::chrono::nanoseconds now() const override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
    QCoro::Task<> sleep(std::chrono::nanoseconds duration) override {
        co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
    }
};

} // namespace corvane::linux_desktop
