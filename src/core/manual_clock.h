#pragma once

// A clock for tests and tools: time stands still until advance() moves it, and every timer
// that falls due on the way fires at its own due time, earliest first (equal due times in
// the order the timers were started). Coroutines waiting in sleep() resume inside advance().

#include "core/clock.h"

#include <memory>

namespace vovedi {

class ManualClock final : public Clock {
public:
    explicit ManualClock(LocalDateTime start = defaultStart());
    ~ManualClock() override;

    // 2026-01-05 09:00:00.000 local time, a Monday.
    [[nodiscard]] static LocalDateTime defaultStart();

    [[nodiscard]] LocalDateTime now() const override;
    [[nodiscard]] std::unique_ptr<Timer> startSingleShot(
            std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
    [[nodiscard]] std::unique_ptr<Timer> startPeriodic(
            std::chrono::milliseconds interval, std::function<void()> onTick) override;

    // Moves time forward, firing every timer that falls due up to and including the end.
    void advance(std::chrono::microseconds by);
    // Jumps to a moment without firing anything (a clock changed by the user).
    void setNow(LocalDateTime moment);
    [[nodiscard]] int pendingTimerCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vovedi
