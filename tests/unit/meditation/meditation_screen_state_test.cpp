// What the meditation screen shows of the service, and what its buttons do.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "screens/meditation/meditation_screen_state.h"
#include "services/activity/activity_service.h"
#include "services/meditation/meditation_service.h"

#include "coro.h"
#include "temp_data.h"

#include <gtest/gtest.h>

using namespace vovedi;
using namespace std::chrono_literals;

namespace {

class MeditationScreenFixture : public ::testing::Test {
protected:
    // The screen state reads and drives the same service and activity feed that the tests inspect.
    MeditationScreenFixture()
    {
        state.setMeditation(&service);
        state.setActivity(&activity);
    }

    // The screen starts a session by its index in the service's catalogue, so tests look that
    // index up by title; -1 means no session has that title.
    int indexOf(const char *title) const
    {
        for (qsizetype i = 0; i < service.sessions().size(); ++i)
            if (service.sessions().at(i).title == QString::fromUtf8(title))
                return int(i);
        return -1;
    }

    // Members are built in declaration order: the preferences file lives in the temporary folder,
    // and both services share that store and the manual clock. Advancing the clock is what drives
    // the meditation timer.
    test::TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs"))};
    ManualClock clock;
    MeditationService service {store, clock};
    ActivityService activity {store, clock};
    MeditationScreenState state;
};

} // namespace

TEST_F(MeditationScreenFixture, SectionsAreHeadedByTheKeyWithItsFirstLetterUpperCased)
{
    QStringList headings;
    for (const QVariant &section : state.sections()) {
        const QVariantMap map = section.toMap();
        headings.push_back(map.value(QStringLiteral("heading")).toString());
        EXPECT_EQ(map.value(QStringLiteral("sessions")).toList().size(), 1);
    }
    // Headings follow the service's category order, six sections with one session each; only the
    // first letter is raised, so stress_relief becomes Stress_relief.
    EXPECT_EQ(headings,
            QStringList({QStringLiteral("Breathing"), QStringLiteral("Mindfulness"), QStringLiteral("Sleep"),
                    QStringLiteral("Stress_relief"), QStringLiteral("Quick"), QStringLiteral("Relaxation")}));
    // Section 4 is the quick category, whose one session lasts three minutes.
    const QVariantMap quick = state.sections().at(4).toMap().value(QStringLiteral("sessions")).toList().first().toMap();
    EXPECT_EQ(quick.value(QStringLiteral("title")).toString(), QStringLiteral("Quick Calm"));
    EXPECT_EQ(quick.value(QStringLiteral("minutesText")).toString(), QStringLiteral("3 minutes"));
    // An empty key gives an empty heading rather than failing on a missing first letter.
    EXPECT_EQ(MeditationScreenState::heading(QString()), QString());
    EXPECT_EQ(MeditationScreenState::heading(QStringLiteral("x")), QStringLiteral("X"));
}

TEST_F(MeditationScreenFixture, TimesAndDates)
{
    const struct {
        std::chrono::milliseconds time;
        const char *text;
    } times[] = {{0ms, "00:00"}, {999ms, "00:00"}, {340s, "05:40"}, {20min, "20:00"}, {59min + 59s, "59:59"},
            {61min + 5s, "01:05"}};
    // Seconds are floored, and minutes wrap at 60 with hours dropped: 999 ms shows 00:00 and 61
    // min 5 s shows 01:05.
    for (const auto &c : times)
        EXPECT_EQ(MeditationScreenState::minutesAndSeconds(c.time), QString::fromUtf8(c.text)) << c.text;
    // The date is month/day/year without leading zeros, and the time of day is ignored.
    EXPECT_EQ(MeditationScreenState::shortDate(*LocalDateTime::fromLocalFields(2026, 3, 7, 23, 59)),
            QStringLiteral("3/7/2026"));
    EXPECT_EQ(MeditationScreenState::shortDate(*LocalDateTime::fromLocalFields(2026, 12, 25)),
            QStringLiteral("12/25/2026"));
}

TEST_F(MeditationScreenFixture, NowPlayingPanelFollowsTheSession)
{
    EXPECT_FALSE(state.hasCurrentSession());
    EXPECT_EQ(state.progress(), 0.0);
    state.start(indexOf("Deep Relaxation"));
    EXPECT_TRUE(state.hasCurrentSession());
    EXPECT_EQ(state.currentTitle(), QStringLiteral("Deep Relaxation"));
    EXPECT_EQ(state.positionText(), QStringLiteral("00:00"));
    EXPECT_EQ(state.totalText(), QStringLiteral("20:00"));
    EXPECT_TRUE(state.isPlaying());
    clock.advance(5min);
    // Progress is position over length: 5 of 20 minutes is 0.25.
    EXPECT_DOUBLE_EQ(state.progress(), 0.25);

    // playOrPause switches between paused and playing on each call.
    state.playOrPause();
    EXPECT_FALSE(state.isPlaying());
    state.playOrPause();
    EXPECT_TRUE(state.isPlaying());
    state.stop();
    EXPECT_FALSE(state.hasCurrentSession());
}

TEST_F(MeditationScreenFixture, EveryStartIsRecordedInTheFeedWhenItStarts)
{
    state.start(indexOf("Mindfulness Meditation"));
    ASSERT_EQ(activity.activities().size(), 1);
    EXPECT_EQ(activity.activities().first().displayTitle(), QStringLiteral("Mindfulness Meditation (10min)"));
    EXPECT_EQ(activity.activities().first().type, QStringLiteral("meditation"));
    state.start(indexOf("Quick Calm")); // while another is current
    EXPECT_EQ(state.currentTitle(), QStringLiteral("Quick Calm"));
    EXPECT_EQ(activity.getActivityCount(QStringLiteral("meditation")), 2);
    clock.advance(181s);
    EXPECT_EQ(activity.getActivityCount(QStringLiteral("meditation")), 2) << "completion records nothing";
}

// Rewind subtracts 30 s and clamps to the session: 340 s gives 310 s, 20 s and 30 s give 0 s, and
// 400 s in the 180 s Quick Calm gives 180 s rather than 370 s.
TEST_F(MeditationScreenFixture, RewindGoesBackThirtySecondsWithinTheSession)
{
    const struct {
        const char *session;
        std::chrono::seconds at;
        std::chrono::seconds expected;
    } cases[] = {
            {"Mindfulness Meditation", 20s, 0s},
            {"Mindfulness Meditation", 340s, 310s},
            {"Quick Calm", 30s, 0s},
            {"Quick Calm", 400s, 180s}, // beyond the length (an unchecked seek) comes back to it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.session);
        // Each case starts its session afresh, which resets the position before the seek.
        state.start(indexOf(c.session));
        test::run(service.seekTo(c.at));
        state.rewind();
        EXPECT_EQ(service.position(), c.expected);
        EXPECT_TRUE(service.isPlaying()); // the timer is not touched
        clock.advance(1s);
    }
}

TEST_F(MeditationScreenFixture, AfterCompletionThePanelStaysAndTheHistoryListsTheRun)
{
    EXPECT_TRUE(state.history().isEmpty());
    state.start(indexOf("Quick Calm"));
    // A three-minute session completes on its 181st second.
    clock.advance(181s);
    EXPECT_TRUE(state.hasCurrentSession());
    EXPECT_FALSE(state.isPlaying());
    // After completion the position stays at the full length, so both texts read 03:00.
    EXPECT_EQ(state.positionText(), QStringLiteral("03:00"));
    EXPECT_EQ(state.totalText(), QStringLiteral("03:00"));
    ASSERT_EQ(state.history().size(), 1);
    const QVariantMap row = state.history().first().toMap();
    EXPECT_EQ(row.value(QStringLiteral("title")).toString(), QStringLiteral("Quick Calm"));
    // The detail joins the minutes text and the category key with a bullet; the date is the manual
    // clock's day of completion.
    EXPECT_EQ(row.value(QStringLiteral("detail")).toString(), QStringLiteral("3 minutes • quick"));
    EXPECT_EQ(row.value(QStringLiteral("date")).toString(), QStringLiteral("1/5/2026"));
}
