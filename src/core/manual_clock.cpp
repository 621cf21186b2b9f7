/*
 * A virtual Clock for tests: State holds the current time, a sequence counter and every scheduled
 * entry, and is shared through a shared_ptr. Each ManualTimer holds only a weak_ptr to its entry,
 * so stopping or destroying a handle just marks the entry inactive. advance() sweeps inactive
 * entries away and then picks the earliest due one, moves time to its due time, reschedules or
 * deactivates it, and runs its callback. It repeats this until nothing falls due by the end time.
 */
#include "core/manual_clock.h"

#include <algorithm>
#include <vector>

namespace vovedi {

struct ManualClock::State {
    struct Entry {
        qint64 dueUs = 0;
        quint64 sequence = 0;
        qint64 intervalUs = 0; // 0 for a single shot
        std::function<void()> callback;
        bool active = true;
    };

    LocalDateTime now;
    quint64 nextSequence = 0;
    std::vector<std::shared_ptr<Entry>> entries;

    void removeInactive()
    {
        // Entries are removed only here, at each step of advance(); pendingTimerCount() counts
        // active ones, so stopped entries not yet swept are not counted.
        std::erase_if(entries, [](const auto &e) { return !e->active; });
    }
};

namespace {

class ManualTimer final : public Timer {
public:
    explicit ManualTimer(std::weak_ptr<ManualClock::State::Entry> entry) : m_entry(std::move(entry)) { }
    ~ManualTimer() override { stop(); }
    void stop() override
    {
        // The lock fails once the entry has been swept, and then there is nothing to stop.
        if (auto entry = m_entry.lock())
            entry->active = false;
    }
    [[nodiscard]] bool isActive() const override
    {
        const auto entry = m_entry.lock();
        return entry && entry->active;
    }

private:
    std::weak_ptr<ManualClock::State::Entry> m_entry;
};

std::unique_ptr<Timer> schedule(
        ManualClock::State &state, qint64 delayUs, qint64 intervalUs, std::function<void()> callback)
{
    auto entry = std::make_shared<ManualClock::State::Entry>();
    // A negative delay is due at the current time, so even advance(0) fires it.
    entry->dueUs = state.now.microsecondsSinceEpoch() + std::max<qint64>(delayUs, 0);
    // The sequence breaks ties between equal due times in the order the timers were started.
    entry->sequence = state.nextSequence++;
    entry->intervalUs = intervalUs;
    entry->callback = std::move(callback);
    state.entries.push_back(entry);
    return std::make_unique<ManualTimer>(entry);
}

} // namespace

ManualClock::ManualClock(LocalDateTime start) : m_state(std::make_shared<State>())
{
    m_state->now = start;
}

ManualClock::~ManualClock()
{
    // An advance() still running holds the state; marking every entry inactive makes it fire
    // nothing more once the clock is destroyed from a callback.
    for (const auto &entry : m_state->entries)
        entry->active = false;
}

LocalDateTime ManualClock::defaultStart()
{
    return *LocalDateTime::fromLocalFields(2026, 1, 5, 9, 0, 0);
}

LocalDateTime ManualClock::now() const
{
    return m_state->now;
}

std::unique_ptr<Timer> ManualClock::startSingleShot(
        std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    return schedule(*m_state, delay.count() * 1000, 0, std::move(onTimeout));
}

std::unique_ptr<Timer> ManualClock::startPeriodic(
        std::chrono::milliseconds interval, std::function<void()> onTick)
{
    // Example: an interval of 0 ms becomes 1000 µs, both as first delay and as period.
    const qint64 intervalUs = std::max<qint64>(interval.count(), 1) * 1000;
    return schedule(*m_state, intervalUs, intervalUs, std::move(onTick));
}

void ManualClock::advance(std::chrono::microseconds by)
{
    // Hold the state: a callback may destroy this clock's owner's objects, never the state.
    const std::shared_ptr<State> state = m_state;
    // A negative step is taken as zero, so time never moves backward here.
    const qint64 endUs = state->now.microsecondsSinceEpoch() + std::max<qint64>(by.count(), 0);
    for (;;) {
        state->removeInactive();
        const auto next = std::min_element(
                state->entries.begin(), state->entries.end(), [](const auto &a, const auto &b) {
                    return std::tie(a->dueUs, a->sequence) < std::tie(b->dueUs, b->sequence);
                });
        if (next == state->entries.end() || (*next)->dueUs > endUs)
            break;
        const std::shared_ptr<State::Entry> entry = *next;
        state->now = LocalDateTime::fromMicrosecondsSinceEpoch(entry->dueUs);
        if (entry->intervalUs > 0) {
            entry->dueUs += entry->intervalUs;
            // A fresh sequence puts the rescheduled entry after timers already waiting at the same
            // due time. Example: a 1000 µs period and advance(3500 µs) fire at 1000, 2000 and
            // 3000, and time then ends at 3500.
            entry->sequence = state->nextSequence++;
        } else {
            entry->active = false;
        }
        // Copied: the callback may stop or free its own timer.
        const auto callback = entry->callback;
        callback();
    }
    // Set after the loop, so a setNow() made by a callback does not outlast the advance.
    state->now = LocalDateTime::fromMicrosecondsSinceEpoch(endUs);
}

void ManualClock::setNow(LocalDateTime moment)
{
    m_state->now = moment;
}

int ManualClock::pendingTimerCount() const
{
    return static_cast<int>(std::count_if(
            m_state->entries.begin(), m_state->entries.end(), [](const auto &e) { return e->active; }));
}

} // namespace vovedi
