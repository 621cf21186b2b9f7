#pragma once

// What a benchmark of the UI thread needs to see a stall: the longest gap between two turns of
// the event loop while something it waits for is not yet done.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace vovedi::bench {

// Turns the event loop until `until` holds (or `limitMs` has passed) and returns the longest
// time, in milliseconds, between two of its turns.
inline double longestStallMs(const std::function<bool()> &until, qint64 limitMs = 30'000)
{
    using namespace std::chrono;
    double longest = 0;
    auto last = steady_clock::now();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = steady_clock::now();
        longest = std::max(longest, duration<double, std::milli>(now - last).count());
        last = now;
    });
    probe.start();
    QElapsedTimer limit;
    limit.start();
    while (!until() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return longest;
}

} // namespace vovedi::bench
