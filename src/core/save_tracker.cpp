/*
 * Waits on store writes for services: each call logs the first failed write under the caller's
 * prefix, and a count of unfinished waits in shared state lets settled() resume once all have
 * ended. The waits hold only that shared state, not the tracker, so the tracker may be destroyed
 * while they run.
 */
#include "core/save_tracker.h"

namespace vovedi {

QCoro::Task<bool> SaveTracker::track(PendingWrite write, Category category, QString failurePrefix) const
{
    std::vector<PendingWrite> writes;
    writes.push_back(std::move(write));
    return track(std::move(writes), category, std::move(failurePrefix));
}

QCoro::Task<bool> SaveTracker::track(
        std::vector<PendingWrite> writes, Category category, QString failurePrefix) const
{
    // Started here, before the first wait of this coroutine.
    auto waiting = waitFor(m_state, std::move(writes), category, std::move(failurePrefix));
    // True when no write failed; waitFor has already logged any failure.
    co_return !(co_await std::move(waiting));
}

QCoro::Task<std::optional<QString>> SaveTracker::trackError(
        PendingWrite write, Category category, QString failurePrefix) const
{
    std::vector<PendingWrite> writes;
    writes.push_back(std::move(write));
    return waitFor(m_state, std::move(writes), category, std::move(failurePrefix));
}

QCoro::Task<std::optional<QString>> SaveTracker::waitFor(std::shared_ptr<State> state,
        std::vector<PendingWrite> writes, Category category, QString failurePrefix)
{
    // Counted before the first wait: the task runs up to there when it is made.
    ++state->pending;
    std::optional<QString> failure;
    for (PendingWrite &write : writes) {
        try {
            co_await std::move(write);
        } catch (const std::exception &error) {
            // Only the first error is kept and logged; later failing writes are still awaited, so
            // every write in the batch ends before the count drops.
            if (!failure) {
                failure = QString::fromUtf8(error.what());
                qCWarning(category).noquote() << failurePrefix + *failure;
            }
        }
    }
    // Sticky across calls until settled() reads it.
    state->failed = state->failed || failure.has_value();
    if (--state->pending == 0)
        state->waiters.notifyAll();
    co_return failure;
}

QCoro::Task<bool> SaveTracker::settled() const
{
    const std::shared_ptr<State> state = m_state;
    while (state->pending > 0)
        co_await state->waiters.wait();
    // Reads and clears the flag, so the next settled() reports only later failures.
    co_return !std::exchange(state->failed, false);
}

} // namespace vovedi
