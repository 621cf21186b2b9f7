#include "core/save_tracker.h"

namespace vovedi {

QCoro::Task<bool> SaveTracker::track(PendingWrite write, Category category, QString failurePrefix) const
{
    std::vector<PendingWrite> writes;
    writes.push_back(std::move(write));
    return waitFor(m_state, std::move(writes), category, std::move(failurePrefix));
}

QCoro::Task<bool> SaveTracker::track(
        std::vector<PendingWrite> writes, Category category, QString failurePrefix) const
{
    return waitFor(m_state, std::move(writes), category, std::move(failurePrefix));
}

QCoro::Task<bool> SaveTracker::waitFor(std::shared_ptr<State> state, std::vector<PendingWrite> writes,
        Category category, QString failurePrefix)
{
    // Counted before the first wait: the task runs up to there when it is made.
    ++state->pending;
    bool written = true;
    for (PendingWrite &write : writes) {
        try {
            co_await std::move(write);
        } catch (const std::exception &error) {
            if (written)
                qCWarning(category).noquote() << failurePrefix + QString::fromUtf8(error.what());
            written = false;
        }
    }
    state->failed = state->failed || !written;
    if (--state->pending == 0)
        state->waiters.notifyAll();
    co_return written;
}

QCoro::Task<bool> SaveTracker::settled() const
{
    const std::shared_ptr<State> state = m_state;
    while (state->pending > 0)
        co_await state->waiters.wait();
    co_return !std::exchange(state->failed, false);
}

} // namespace vovedi
