#include "scripted/SimClock.h"

#include <QTimer>

#include <numeric>

namespace corvane::sim {

struct SimClock::Awaiter {
    SimClock& clock;
    std::chrono::nanoseconds deadline;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { clock.enqueue(deadline, handle); }
    void await_resume() const noexcept {}
};

SimClock::SimClock() = default;
SimClock::~SimClock() = default;

QCoro::Task<> SimClock::sleep(std::chrono::nanoseconds duration) {
    sleeps_.append(duration);
    co_await Awaiter{*this, now_ + std::max(duration, std::chrono::nanoseconds(0))};
}

std::chrono::nanoseconds SimClock::totalSlept() const {
    return std::accumulate(sleeps_.begin(), sleeps_.end(), std::chrono::nanoseconds(0));
}

void SimClock::enqueue(std::chrono::nanoseconds deadline, std::coroutine_handle<> handle) {
    sleepers_.emplace(deadline, handle);
    // Wake from the event loop, never from inside the suspending call.
    QTimer::singleShot(0, &context_, [this] { wakeNext(); });
}

void SimClock::wakeNext() {
    if (sleepers_.empty())
        return;
    const auto first = sleepers_.begin();
    const auto [deadline, handle] = *first;
    sleepers_.erase(first);
    now_ = std::max(now_, deadline);
    handle.resume();
}

} // namespace corvane::sim
