/*
 * Checks that ManualClock, which tests move forward with advance(), fires timers and resumes
 * coroutine sleeps at their exact due times inside that call. Timers fire in due-time order, and
 * timers with the same due time fire in start order. Each timer belongs to the handle returned to
 * the caller: dropping or stopping the handle cancels the timer. The last test runs RealClock's
 * sleep on the real event loop.
 */
#include "core/manual_clock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using vovedi::LocalDateTime;
using vovedi::ManualClock;

namespace {

qint64 msSinceStart(const ManualClock &clock)
{
    // now() minus the fixed start is a duration counted in microseconds, so dividing by 1000 gives
    // whole milliseconds since the clock began.
    return (clock.now() - ManualClock::defaultStart()).count() / 1000;
}

} // namespace

TEST(ManualClock, FiresTimersInDueOrderAtTheirOwnTime)
{
    ManualClock clock;
    std::vector<std::pair<char, qint64>> fired;
    // Each callback records its name with the clock time at which it ran, so the check sees firing
    // order and firing time together.
    auto record = [&](char name) { return [&, name] { fired.emplace_back(name, msSinceStart(clock)); }; };
    auto c = clock.startSingleShot(300ms, record('c'));
    auto a = clock.startSingleShot(100ms, record('a'));
    auto b1 = clock.startSingleShot(200ms, record('1'));
    auto b2 = clock.startSingleShot(200ms, record('2')); // same due time: start order

    // One advance covers all four due times. The recorded 100/200/300 show that each timer fired
    // at its own moment, not all together at 1000.
    clock.advance(1s);

    const std::vector<std::pair<char, qint64>> expected {{'a', 100}, {'1', 200}, {'2', 200}, {'c', 300}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(msSinceStart(clock), 1000);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(ManualClock, NothingFiresEarly)
{
    ManualClock clock;
    int fired = 0;
    auto timer = clock.startSingleShot(500ms, [&] { ++fired; });

    clock.advance(499ms);
    EXPECT_EQ(fired, 0);
    // The timer stays active until its due time is reached; 1 ms short is not enough.
    EXPECT_TRUE(timer->isActive());
    clock.advance(1ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isActive());
    clock.advance(10s);
    EXPECT_EQ(fired, 1);
}

TEST(ManualClock, PeriodicTimerTicksUntilStoppedFromItsOwnCallback)
{
    ManualClock clock;
    std::vector<qint64> ticks;
    std::unique_ptr<vovedi::Timer> ticker;
    // The callback destroys its own handle on the third tick, from inside the clock's call. The
    // remaining seven ticks of the 10 s advance must then never come.
    ticker = clock.startPeriodic(1s, [&] {
        ticks.push_back(msSinceStart(clock));
        if (ticks.size() == 3)
            ticker.reset();
    });

    clock.advance(10s);

    EXPECT_EQ(ticks, (std::vector<qint64> {1000, 2000, 3000}));
}

TEST(ManualClock, DestroyedHandleCancelsItsTimer)
{
    ManualClock clock;
    int fired = 0;
    (void)clock.startSingleShot(10ms, [&] { ++fired; }); // handle dropped at once
    // Stopping a handle that is still held cancels its timer just as dropping a handle does.
    auto stopped = clock.startSingleShot(10ms, [&] { ++fired; });
    stopped->stop();

    clock.advance(1s);
    EXPECT_EQ(fired, 0);
}

TEST(ManualClock, TimerStartedInsideACallbackFiresWithinTheSameAdvance)
{
    ManualClock clock;
    std::vector<qint64> fired;
    std::unique_ptr<vovedi::Timer> second;
    auto first = clock.startSingleShot(100ms, [&] {
        fired.push_back(msSinceStart(clock));
        // Started at 100 ms, this timer is due at 200 ms, which is still inside the 250 ms
        // advance. So the clock must also fire timers added while it advances.
        second = clock.startSingleShot(100ms, [&] { fired.push_back(msSinceStart(clock)); });
    });

    clock.advance(250ms);
    EXPECT_EQ(fired, (std::vector<qint64> {100, 200}));
}

namespace {

// Two sleeps in a row: the coroutine wakes at 800 ms and again 500 ms later, at 1300 ms.
QCoro::Task<void> sleeper(ManualClock &clock, std::vector<qint64> &wokeAt)
{
    co_await clock.sleep(800ms);
    wokeAt.push_back(msSinceStart(clock));
    co_await clock.sleep(500ms);
    wokeAt.push_back(msSinceStart(clock));
}

} // namespace

TEST(ManualClock, SleepingCoroutineResumesInsideAdvance)
{
    ManualClock clock;
    std::vector<qint64> wokeAt;
    auto task = sleeper(clock, wokeAt);

    clock.advance(799ms);
    EXPECT_TRUE(wokeAt.empty());
    clock.advance(1ms);
    EXPECT_EQ(wokeAt, std::vector<qint64> {800});
    // The second sleep began at 800 ms, so advancing to 1800 passes its 1300 due time and lets the
    // task run to its end.
    clock.advance(1s);
    EXPECT_EQ(wokeAt, (std::vector<qint64> {800, 1300}));
    EXPECT_TRUE(task.isReady());
}

TEST(RealClock, SleepResumesOnTheEventLoop)
{
    vovedi::RealClock clock;
    const LocalDateTime before = clock.now();
    // waitFor runs the event loop until the lambda's task finishes, so this test ends only if a
    // real timer resumes the sleep.
    QCoro::waitFor([&]() -> QCoro::Task<void> { co_await clock.sleep(5ms); }());
    EXPECT_GE((clock.now() - before).count(), 4000);
}
