// What one recorded activity costs the UI thread with the rewards linked: the feed, the log's
// row, the counts, the streak, the catalogue walk and the save started, against the length of
// the activity log (100 and 100,000 logged activities, spread over a year of days).
//
//   RecordWithRewards/<logged>: time inside recordMeditation() on the calling thread; the
//                               writes it starts are finished outside the timing.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "services/activity/activity_log.h"
#include "services/activity/activity_service.h"
#include "services/rewards/reward_service.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Qt::StringLiterals;

void fillLog(vovedi::PreferenceStore &store, vovedi::LocalDateTime now, qsizetype count)
{
    const QStringList types {u"meditation"_s, u"mood"_s, u"journal"_s, u"workout"_s, u"nutrition"_s, u"sleep"_s,
            u"voice"_s};
    const qsizetype days = std::min<qsizetype>(count, 365);
    QStringList segment;
    int index = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Oldest first, the newest yesterday.
        const qsizetype daysBack = days - (i * days) / count;
        vovedi::AppActivity activity;
        activity.type = types.at(i % types.size());
        activity.title = u"Logged"_s;
        activity.description = u"Earlier"_s;
        activity.timestamp = now - std::chrono::hours(24 * daysBack);
        segment << QString::fromStdString(activity.toMap().dump());
        if (segment.size() == vovedi::ActivityLog::kSegmentSize || i + 1 == count) {
            store.setStringList(vovedi::ActivityLog::segmentKey(index++), segment);
            segment.clear();
        }
    }
    store.flush();
}

void RecordWithRewards(benchmark::State &state)
{
    QTemporaryDir dir;
    vovedi::ManualClock clock;
    vovedi::PreferenceStore store(dir.filePath(u"prefs.sqlite"_s));
    fillLog(store, clock.now(), state.range(0));
    vovedi::ActivityService activity(store, clock);
    QCoro::waitFor(activity.whenLogLoaded());
    vovedi::RewardService rewards(store, clock);
    rewards.setActivityService(&activity);
    // Past every meditation achievement, so that each timed record walks the same catalogue.
    for (int i = 0; i < 60; ++i)
        activity.recordMeditation(u"Warm-up"_s, 5);
    store.flush();

    for (auto _ : state) {
        activity.recordMeditation(u"Breathing"_s, 5);
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
    state.counters["streak"] = rewards.currentStreak();
    state.counters["points"] = rewards.totalPoints();
}
BENCHMARK(RecordWithRewards)->Arg(100)->Arg(100'000)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
