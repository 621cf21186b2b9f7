/*
 * Implements the wall-clock Clock on Qt timers, and the suspension step of sleep(). SleepAwaiter
 * asks its clock for a single shot that resumes the waiting coroutine and keeps the returned
 * handle. The awaiter lives in the coroutine frame across the suspension, so destroying the frame
 * destroys the handle, which stops the pending wake-up.
 */
#include "core/clock.h"

#include <QPointer>
#include <QTimer>

namespace vovedi {

void SleepAwaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_timer = m_clock.startSingleShot(m_delay, [waiter] { waiter.resume(); });
}

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!periodic);
        // The timer is the context object, so the connection ends when the timer is deleted.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
        m_timer->start(interval);
    }
    ~QtTimer() override
    {
        // The handle may die inside its own timeout (a coroutine resumed by it finishes and
        // frees its frame), so the QTimer is released once control is back in the loop.
        if (m_timer) {
            m_timer->stop();
            m_timer->disconnect();
            m_timer->deleteLater();
        }
    }
    void stop() override
    {
        if (m_timer)
            m_timer->stop();
    }
    [[nodiscard]] bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    // Becomes null if the QTimer is deleted, which is why stop(), isActive() and the destructor
    // check it first.
    QPointer<QTimer> m_timer;
};

} // namespace

LocalDateTime RealClock::now() const
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return LocalDateTime::fromMicrosecondsSinceEpoch(
            std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

std::unique_ptr<Timer> RealClock::startSingleShot(
        std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    // A negative delay becomes zero, which fires on a later pass of the event loop.
    return std::make_unique<QtTimer>(
            std::max(delay, std::chrono::milliseconds(0)), false, std::move(onTimeout));
}

std::unique_ptr<Timer> RealClock::startPeriodic(
        std::chrono::milliseconds interval, std::function<void()> onTick)
{
    // Zero or negative intervals become one millisecond, as the Clock contract states.
    return std::make_unique<QtTimer>(
            std::max(interval, std::chrono::milliseconds(1)), true, std::move(onTick));
}

} // namespace vovedi
