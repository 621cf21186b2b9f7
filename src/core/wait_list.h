#pragma once

// Coroutines of one object waiting for something that object will announce (an answer from
// a worker thread, a session that closed). notifyAll() resumes every waiter; a waiter checks
// the object's state again once resumed. The owner calls notifyAll() from its destructor body
// after marking itself closed, so nothing stays suspended for ever.

// moc cannot parse <coroutine>; QObject headers that include this one are run through it.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <utility>
#include <vector>

namespace vovedi {

class WaitList {
public:
    WaitList() = default;
    WaitList(const WaitList &) = delete;
    WaitList &operator=(const WaitList &) = delete;

    class Awaiter {
    public:
        explicit Awaiter(WaitList &list) : m_list(list) { }
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { m_list.m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }

    private:
        WaitList &m_list;
    };

    [[nodiscard]] Awaiter wait() { return Awaiter(*this); }

    // Resumes the coroutines waiting now, in the order they began to wait. Those that wait
    // again while this runs are left for the next call.
    void notifyAll()
    {
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    [[nodiscard]] bool isEmpty() const { return m_waiters.empty(); }

private:
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace vovedi
