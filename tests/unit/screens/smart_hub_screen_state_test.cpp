// The dashboard's state over real mood and activity services: the greeting's hours, the
// week's average and faces, and the feed rows of the dashboard and of the history sheet.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "screens/home/smart_hub_screen_state.h"
#include "services/activity/activity_service.h"
#include "services/mood/mood_service.h"

#include "coro.h"
#include "qt_printers.h"
#include "temp_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace vovedi;
using namespace vovedi::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Every time is on the same local day, so only the hour and minute vary between checks.
LocalDateTime at(int hour, int minute)
{
    return *LocalDateTime::fromLocalFields(2026, 3, 10, hour, minute);
}

class SmartHubFixture : public ::testing::Test {
protected:
    // The clock starts at 09:00. Both services finish loading before any hub is bound to them.
    SmartHubFixture()
    {
        clock.setNow(at(9, 0));
        mood = std::make_unique<MoodService>(store);
        run(mood->whenLoaded());
        activity = std::make_unique<ActivityService>(store, clock);
        run(activity->whenLogLoaded());
    }

    // Adds a mood entry the given span before the clock's present moment and expects the add to
    // report no error.
    void checkIn(int score, std::chrono::minutes ago)
    {
        MoodEntry entry;
        entry.score = score;
        entry.timestamp = clock.now() - ago;
        EXPECT_EQ(run(mood->addMoodEntry(entry)), std::nullopt);
    }

    // A state bound as the dashboard binds it, built at the clock's present moment.
    std::unique_ptr<SmartHubScreenState> buildHub()
    {
        auto hub = std::make_unique<SmartHubScreenState>();
        hub->setMood(mood.get());
        hub->setActivity(activity.get());
        hub->setClock(&screenClock);
        return hub;
    }

    TempData data;
    ManualClock clock;
    // The hub reads time through screenClock, which wraps the same manual clock the services use.
    ScreenClock screenClock {clock};
    PreferenceStore store {data.file(u"prefs.db"_s)};
    std::unique_ptr<MoodService> mood;
    std::unique_ptr<ActivityService> activity;
};

} // namespace

// Before 12:00 is morning, 12:00 to 16:59 is afternoon, and from 17:00 is evening. The greeting is
// fixed when the hub is built: one built at 11:59 still says morning after the clock moves to
// 18:00 and an activity is recorded.
TEST_F(SmartHubFixture, GreetingFollowsTheHourTheDashboardWasBuiltAt)
{
    const struct {
        int hour, minute;
        const char *greeting;
    } cases[] = {
            {0, 0, "Good Morning"},
            {11, 59, "Good Morning"},
            {12, 0, "Good Afternoon"},
            {16, 59, "Good Afternoon"},
            {17, 0, "Good Evening"},
            {23, 59, "Good Evening"},
    };
    for (const auto &row : cases) {
        clock.setNow(at(row.hour, row.minute));
        EXPECT_EQ(buildHub()->greeting(), QString::fromUtf8(row.greeting)) << row.hour << ":" << row.minute;
    }

    // Built in the morning, it stays a morning greeting as the hours pass.
    clock.setNow(at(11, 59));
    const auto hub = buildHub();
    clock.setNow(at(18, 0));
    activity->recordMeditation(u"Breathing"_s, 5);
    EXPECT_EQ(hub->greeting(), u"Good Morning"_s);
}

// The average covers only entries within the last week: 5, 7 and 9 average 7.0, and the 2 from
// eight days ago is left out. Adding a 1 gives (5+7+9+1)/4 = 5.5. Faces are listed newest first,
// so the new 1 leads.
TEST_F(SmartHubFixture, MoodOverviewAveragesTheRollingWeekAndShowsTheNewestFaces)
{
    const auto hub = buildHub();
    EXPECT_EQ(hub->weeklyAverageText(), u"0.0"_s);
    EXPECT_TRUE(hub->recentMoodFaces().isEmpty());

    QSignalSpy changed(hub.get(), &ScreenState::viewChanged);
    checkIn(2, 8 * 24h);     // older than the week: not in the average, but among the faces
    checkIn(5, 3 * 24h);
    checkIn(7, 2h);
    checkIn(9, 1min);
    // The hub must emit viewChanged as mood entries arrive, without being bound again.
    EXPECT_FALSE(changed.isEmpty()) << "the dashboard did not follow the mood service";
    EXPECT_EQ(hub->weeklyAverageText(), u"7.0"_s);
    EXPECT_EQ(hub->recentMoodFaces(), (QStringList {u"😊"_s, u"🙂"_s, u"😐"_s}));

    checkIn(1, 0min);
    EXPECT_EQ(hub->weeklyAverageText(), u"5.5"_s);
    EXPECT_EQ(hub->recentMoodFaces().front(), u"😢"_s);
}

// Records seven journal entries, then one meditation, one minute apart, and the clock moves a
// minute after the last. The dashboard shows the newest five (the meditation, then entries 7 down
// to 4). The sheet shows all eight, oldest last.
TEST_F(SmartHubFixture, DashboardListsTheNewestFiveAndTheSheetTheWholeFeed)
{
    const auto hub = buildHub();
    EXPECT_TRUE(hub->recentActivities().isEmpty());
    EXPECT_TRUE(hub->allActivities().isEmpty());

    for (int i = 1; i <= 7; ++i) {
        activity->recordActivity(u"journal"_s, u"Journal Entry"_s, u"Entry %1"_s.arg(i));
        clock.advance(1min);
    }
    activity->recordMeditation(u"Breathing Meditation"_s, 5);
    clock.advance(1min);

    const QVariantList recent = hub->recentActivities();
    ASSERT_EQ(recent.size(), 5);
    const QVariantMap newest = recent.front().toMap();
    EXPECT_EQ(newest.value(u"title"_s).toString(), u"Breathing Meditation (5min)"_s);
    EXPECT_EQ(newest.value(u"description"_s).toString(), u"Meditation session"_s);
    // The meditation was recorded one minute before now, hence "1m ago"; its title gains the
    // minutes in parentheses.
    EXPECT_EQ(newest.value(u"time"_s).toString(), u"1m ago"_s);
    EXPECT_EQ(newest.value(u"icon"_s).toString(), activityIcon(u"meditation"_s));
    EXPECT_EQ(recent.back().toMap().value(u"description"_s).toString(), u"Entry 4"_s);

    const QVariantList all = hub->allActivities();
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all.back().toMap().value(u"description"_s).toString(), u"Entry 1"_s);
}
