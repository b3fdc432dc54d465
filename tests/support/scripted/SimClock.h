#pragma once

#include "platform/Clock.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <map>

namespace corvane::sim {

// Virtual time. A sleep finishes as soon as the event loop comes round, without any real
// waiting, and moves the clock to its deadline; sleepers wake in deadline order (ties in the
// order they went to sleep). Every requested duration is kept for tests.
class SimClock final : public Clock {
public:
    SimClock();
    ~SimClock() override;

    std::chrono::nanoseconds now() const override { return now_; }
    QCoro::Task<> sleep(std::chrono::nanoseconds duration) override;

    // Moves time forward without anyone sleeping (the user waiting, say).
    void advance(std::chrono::nanoseconds duration) { now_ += duration; }
    // Every sleep requested so far, in order.
    const QList<std::chrono::nanoseconds>& sleeps() const { return sleeps_; }
    std::chrono::nanoseconds totalSlept() const;
    void clearSleeps() { sleeps_.clear(); }

private:
    struct Awaiter;
    void enqueue(std::chrono::nanoseconds deadline, std::coroutine_handle<> handle);
    void wakeNext();

    std::chrono::nanoseconds now_{std::chrono::hours(1)};
    QList<std::chrono::nanoseconds> sleeps_;
    std::multimap<std::chrono::nanoseconds, std::coroutine_handle<>> sleepers_;
    QObject context_;
};

} // namespace corvane::sim
