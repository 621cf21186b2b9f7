#pragma once

// A reward service on a real preference store in a temporary folder, on a manual clock, and
// a way to start it again on what was saved.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "services/activity/activity_service.h"
#include "services/rewards/reward_service.h"

#include "coro.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <memory>

namespace vovedi::test {

struct RewardsFixture : ::testing::Test {
    TempData data;
    ManualClock clock;
    std::unique_ptr<PreferenceStore> store = openStore();
    std::unique_ptr<RewardService> rewards;
    std::unique_ptr<ActivityService> activity;

    [[nodiscard]] std::unique_ptr<PreferenceStore> openStore() const
    {
        return std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs.sqlite")));
    }
    RewardService &start()
    {
        rewards = std::make_unique<RewardService>(*store, clock);
        return *rewards;
    }
    // The activity log read and linked to the rewards, as the home screen links them.
    ActivityService &startLinked()
    {
        if (!rewards)
            start();
        activity = std::make_unique<ActivityService>(*store, clock);
        run(activity->whenLogLoaded());
        rewards->setActivityService(activity.get());
        return *activity;
    }
    // Waits for the saves, then starts again on the file as written (nothing linked).
    RewardService &restart()
    {
        if (rewards)
            (void)run(rewards->settled());
        if (activity)
            (void)run(activity->settled());
        rewards.reset();
        activity.reset();
        store->flush();
        store.reset();
        store = openStore();
        return start();
    }
    static QString key(const char *name) { return QString::fromLatin1(name); }
    [[nodiscard]] QStringList unlockedIds() const
    {
        QStringList ids;
        for (const Reward &reward : rewards->getUnlockedRewards())
            ids << reward.id;
        return ids;
    }
};

} // namespace vovedi::test
