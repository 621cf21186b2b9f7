#include "core/sleep_scope.h"

namespace vovedi {

void SleepScope::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    auto &pending = m_scope.m_pending;
    const auto it = pending.insert(pending.end(), Pending {this, m_tag, waiter, nullptr});
    SleepScope *scope = &m_scope;
    // The node stays put in the list until it is woken, so the iterator stays valid.
    it->timer = m_scope.m_clock.startSingleShot(m_delay, [scope, it] { scope->wake(it, true); });
}

void SleepScope::wake(std::list<Pending>::iterator which, bool elapsed)
{
    // Taken out of the list before resuming: the coroutine may sleep again or end the owner.
    std::list<Pending> taken;
    taken.splice(taken.end(), m_pending, which);
    Pending &pending = taken.front();
    pending.awaiter->m_elapsed = elapsed;
    const std::coroutine_handle<> waiter = pending.waiter;
    // Stopping the timer here is safe even from inside its own callback.
    pending.timer->stop();
    waiter.resume();
}

void SleepScope::cancel(quint64 tag)
{
    if (tag == 0)
        return;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->tag != tag) {
            ++it;
            continue;
        }
        wake(it, false);
        // The woken coroutine may have changed the list: look again from the start.
        it = m_pending.begin();
    }
}

void SleepScope::cancelAll()
{
    while (!m_pending.empty())
        wake(m_pending.begin(), false);
}

} // namespace vovedi
