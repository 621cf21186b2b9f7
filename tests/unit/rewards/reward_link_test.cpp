// The rewards linked to the activity log: counts, the streak and the unlocks they earn, and
// what survives a restart.

#include "rewards_fixture.h"

#include "log_capture.h"

#include <QSignalSpy>

using namespace vovedi;
using namespace vovedi::test;
using namespace std::chrono_literals;

namespace {

const QString kMeditation = QStringLiteral("meditation");
const QString kMood = QStringLiteral("mood");
const QString kJournal = QStringLiteral("journal");
const QString kWorkout = QStringLiteral("workout");

// Records the same type times times through the activity log, with fixed title and description.
void record(ActivityService &activity, const QString &type, int times = 1)
{
    for (int i = 0; i < times; ++i)
        activity.recordActivity(type, QStringLiteral("Title"), QStringLiteral("Description"));
}

} // namespace

TEST_F(RewardsFixture, FirstMeditationUnlocksWithItsPointsAndLogLine)
{
    ActivityService &feed = startLinked();
    EXPECT_TRUE(rewards->getUnlockedRewards().isEmpty()); // the first update unlocks nothing
    LogCapture log;
    feed.recordMeditation(QStringLiteral("Breathing"), 5);
    EXPECT_EQ(unlockedIds(), QStringList {QStringLiteral("meditation_1")});
    // First Meditation's 25 points go to both the point total and the coins.
    EXPECT_EQ(rewards->totalPoints(), 25);
    EXPECT_EQ(rewards->coins(), 25);
    EXPECT_EQ(rewards->countOf(kMeditation), 1);
    EXPECT_EQ(log.count(QStringLiteral("🎉 Achievement Unlocked: ")), 1);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("🎉 Achievement Unlocked: First Meditation - +25 points!")))
            << log.dump();
    // The unlock is stamped with the manual clock's current time.
    EXPECT_EQ(rewards->rewards().at(4).unlockedAt, clock.now());
}

TEST_F(RewardsFixture, EachUnlockOfOneWalkHasItsOwnNotificationAndLogLine)
{
    ActivityService &feed = startLinked();
    record(feed, kMood);
    record(feed, kJournal);
    record(feed, kWorkout);
    // Explorer's progress counts distinct types recorded so far: mood, journal and workout make 3.
    EXPECT_EQ(rewards->getProgressForReward(rewards->rewards().last()), 3);

    QSignalSpy changes(rewards.get(), &RewardService::changed);
    LogCapture log;
    record(feed, kMeditation); // First Meditation and Explorer at once
    EXPECT_EQ(log.count(QStringLiteral("🎉 Achievement Unlocked: ")), 2) << log.dump();
    EXPECT_TRUE(log.contains(QStringLiteral("🎉 Achievement Unlocked: Explorer - +100 points!")));
    EXPECT_EQ(changes.size(), 3); // one per unlock, one at the end of the update
    EXPECT_TRUE(rewards->rewards().last().isUnlocked);
    // The 20 and 30 come from unlocks earned by the earlier records; First Meditation's 25 and
    // Explorer's 100 are added now.
    EXPECT_EQ(rewards->totalPoints(), 20 + 30 + 25 + 100);
}

TEST_F(RewardsFixture, MeasuresFollowTheCountsOfTheLog)
{
    ActivityService &feed = startLinked();
    const Reward explorer = RewardService::catalogue().last();
    const Reward moodTracker = RewardService::catalogue().at(9);
    struct Step {
        QString type;
        int explorerProgress;
        bool moodTrackerUnlocked;
    };
    const Step steps[] = {
            {kMood, 1, false},
            {kMood, 1, false},
            {kMood, 1, true}, // three check-ins on one day
            {QStringLiteral("voice"), 1, true},
            {kJournal, 2, true},
            {kWorkout, 3, true},
    };
    for (const Step &step : steps) {
        record(feed, step.type);
        EXPECT_EQ(rewards->getProgressForReward(explorer), step.explorerProgress);
        EXPECT_EQ(rewards->rewards().at(9).isUnlocked, step.moodTrackerUnlocked);
    }
    EXPECT_FALSE(rewards->rewards().last().isUnlocked);
    EXPECT_EQ(rewards->getProgressForReward(moodTracker), 3);
    // All six records fall on one day, so the streak is 1.
    EXPECT_EQ(rewards->currentStreak(), 1);
}

TEST_F(RewardsFixture, CountsAndStreakSurviveARestart)
{
    ActivityService &firstRun = startLinked();
    record(firstRun, kMeditation, 5); // First Meditation, Mindful Beginner
    clock.advance(24h);
    record(firstRun, kMood);
    EXPECT_EQ(rewards->currentStreak(), 2);
    const int points = rewards->totalPoints();
    // Five meditations unlock First Meditation and Mindful Beginner, together 75 points.
    EXPECT_EQ(points, 75);

    restart();
    clock.advance(24h);
    // A new activity log over the same store; its log loads asynchronously, so the counts cannot
    // be recomputed yet.
    activity = std::make_unique<ActivityService>(*store, clock);
    rewards->setActivityService(activity.get());
    // While the log is still being read, the stored figures stand.
    EXPECT_EQ(rewards->countOf(kMeditation), 5);
    EXPECT_EQ(rewards->currentStreak(), 2);
    run(activity->whenLogLoaded());
    EXPECT_EQ(rewards->countOf(kMeditation), 5);
    EXPECT_EQ(rewards->countOf(kMood), 1);
    EXPECT_EQ(rewards->currentStreak(), 2); // yesterday and the day before
    // Recomputing from the loaded log gives the same figures, so no unlock is earned a second time
    // and points stay unchanged.
    EXPECT_EQ(rewards->totalPoints(), points);
    EXPECT_EQ(rewards->coins(), points);
    EXPECT_EQ(unlockedIds(), (QStringList {QStringLiteral("meditation_1"), QStringLiteral("meditation_5")}));

    clock.advance(24h);
    record(*activity, kJournal);
    // The day between the restart and this record had no activity, so the streak starts again at
    // 1.
    EXPECT_EQ(rewards->currentStreak(), 1); // a day without activity ended it
}

TEST_F(RewardsFixture, EarnedAchievementsStayWhenTheCountsFall)
{
    Reward earned = RewardService::catalogue().at(5); // Mindful Beginner
    earned.isUnlocked = true;
    earned.unlockedAt = clock.now();
    QStringList stored;
    for (const Reward &reward : RewardService::catalogue())
        stored << QString::fromStdString((reward.id == earned.id ? earned : reward).toMap().dump());
    store->setStringList(key(RewardService::kRewardsKey), stored);
    store->setInt(key(RewardService::kTotalPointsKey), 50);
    store->setInt(key(RewardService::kCoinsKey), 10);

    startLinked(); // an empty log: every count 0
    EXPECT_EQ(rewards->countOf(kMeditation), 0);
    // The unlock stays even though the recomputed meditation count is 0, below what earned it.
    EXPECT_EQ(unlockedIds(), QStringList {earned.id});
    EXPECT_EQ(rewards->totalPoints(), 50);
    // Stored points and coins are kept as they were, not recomputed from the empty log.
    EXPECT_EQ(rewards->coins(), 10);
    RewardService &again = restart();
    EXPECT_EQ(again.getUnlockedRewards().size(), 1);
    // The recomputed counts are stored with every type at 0, in catalogue order.
    EXPECT_EQ(store->getString(key(RewardService::kActivityCountsKey)),
            QStringLiteral(R"({"meditation":0,"mood":0,"journal":0,"workout":0,"nutrition":0,"sleep":0,"voice":0})"));
}
