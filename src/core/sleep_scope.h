#pragma once

// Sleeps owned by one object. `if (!co_await sleeps.sleep(500ms)) co_return;` waits on the
// object's clock like Clock::sleep, but when the owner goes away (or calls cancelAll) every
// coroutine still waiting is resumed at once with false, so it can unwind instead of staying
// suspended for ever with its frame leaked.

#include "core/clock.h"

#include <chrono>
// moc cannot parse <coroutine>; QObject headers that include this one are run through it.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <list>
#include <memory>

namespace vovedi {

class SleepScope {
    struct Pending;

public:
    explicit SleepScope(Clock &clock) : m_clock(clock) { }
    ~SleepScope() { cancelAll(); }
    SleepScope(const SleepScope &) = delete;
    SleepScope &operator=(const SleepScope &) = delete;

    class Awaiter {
    public:
        Awaiter(SleepScope &scope, std::chrono::milliseconds delay, quint64 tag)
            : m_scope(scope), m_delay(delay), m_tag(tag)
        {
        }
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        // True when the time has passed, false when the sleep was cancelled.
        [[nodiscard]] bool await_resume() const noexcept { return m_elapsed; }

    private:
        friend class SleepScope;
        SleepScope &m_scope;
        std::chrono::milliseconds m_delay;
        quint64 m_tag;
        bool m_elapsed = false;
    };

    // A tag names the sleep for cancel(); 0 is no name.
    [[nodiscard]] Awaiter sleep(std::chrono::milliseconds delay, quint64 tag = 0)
    {
        return {*this, delay, tag};
    }

    // Resumes the coroutines sleeping under `tag` (not 0) with false.
    void cancel(quint64 tag);
    // Resumes every waiting coroutine with false, oldest first. Coroutines that start a new
    // sleep while this runs are resumed as well.
    void cancelAll();
    [[nodiscard]] int pendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending {
        Awaiter *awaiter = nullptr;
        quint64 tag = 0;
        std::coroutine_handle<> waiter;
        std::unique_ptr<Timer> timer;
    };

    void wake(std::list<Pending>::iterator which, bool elapsed);

    Clock &m_clock;
    std::list<Pending> m_pending;
};

} // namespace vovedi
