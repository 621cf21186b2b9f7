#pragma once

// The one source of "now" and of every wait. Services take a Clock& so that tests can run
// them on a ManualClock and step virtual time instead of sleeping.

#include "core/local_date_time.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace vovedi {

// A started timer. Destroying the handle stops the timer; a handle may be destroyed from
// inside its own callback.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

class Clock;

// `co_await clock.sleep(500ms)` resumes the coroutine on the clock's thread once the delay
// has passed. Destroying a suspended coroutine cancels its pending wake-up.
class SleepAwaiter {
public:
    SleepAwaiter(Clock &clock, std::chrono::milliseconds delay) : m_clock(clock), m_delay(delay) { }

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept { }

private:
    Clock &m_clock;
    std::chrono::milliseconds m_delay;
    std::unique_ptr<Timer> m_timer;
};

class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual LocalDateTime now() const = 0;
    [[nodiscard]] virtual std::unique_ptr<Timer> startSingleShot(
            std::chrono::milliseconds delay, std::function<void()> onTimeout)
            = 0;
    // Intervals below one millisecond are taken as one millisecond.
    [[nodiscard]] virtual std::unique_ptr<Timer> startPeriodic(
            std::chrono::milliseconds interval, std::function<void()> onTick)
            = 0;

    [[nodiscard]] SleepAwaiter sleep(std::chrono::milliseconds delay) { return {*this, delay}; }
};

// Wall-clock time and Qt timers on the calling thread's event loop.
class RealClock final : public Clock {
public:
    [[nodiscard]] LocalDateTime now() const override;
    [[nodiscard]] std::unique_ptr<Timer> startSingleShot(
            std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
    [[nodiscard]] std::unique_ptr<Timer> startPeriodic(
            std::chrono::milliseconds interval, std::function<void()> onTick) override;
};

} // namespace vovedi
