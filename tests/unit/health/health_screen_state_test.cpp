// The health screen's state: what the add dialogs make of what was typed, and the three
// headline figures over their time windows.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "screens/health/health_fitness_screen_state.h"
#include "services/activity/activity_service.h"
#include "services/health/health_service.h"

#include "log_capture.h"
#include "temp_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace vovedi::test;
using namespace std::chrono_literals;
using State = HealthFitnessScreenState;

TEST(HealthScreenState, WholeNumbersAndTheirFallback)
{
    struct Case {
        const char *text;
        int expected;
    };
    // Surrounding spaces and a sign are accepted; a decimal, trailing letters, an empty text or a
    // value beyond int's range all give the fallback.
    const Case cases[] = {{"42", 42}, {" 7 ", 7}, {"-3", -3}, {"+5", 5}, {"", -1}, {"abc", -1}, {"7.5", -1},
            {"12abc", -1}, {"99999999999", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(State::wholeNumberOr(QString::fromLatin1(c.text), -1), c.expected) << c.text;
}

TEST(HealthScreenState, SleepHoursTruncateAndFallBackToEight)
{
    const LocalDateTime now = ManualClock::defaultStart(); // 2026
    struct Case {
        const char *text;
        int hours;
    };
    // Reals are truncated toward zero, and exponent notation is read ("1e1" is 10); negatives,
    // infinities and NaN fall back to 8.
    const Case cases[] = {
            {"7.9", 7}, {"0", 0}, {"0.5", 0}, {" 10 ", 10}, {"1e1", 10}, {"", 8}, {"abc", 8},
            {"inf", 8}, {"-inf", 8}, {"nan", 8}, {"-1", 8}, {"-0.5", 8},
            {"17000000", 17000000}, // back to the year 87: still a date a record holds
            {"20000000", 8}, // before the year 1: no record could be read back
            {"1e30", 8}, // far beyond the microseconds of a time
    };
    for (const Case &c : cases)
        EXPECT_EQ(State::sleepHours(QString::fromLatin1(c.text), now), c.hours) << c.text;
}

TEST(HealthScreenState, FiguresCountTheRollingWeekAndTheLocalDay)
{
    // Half past midnight, so "today" has lasted only 30 minutes while the week reaches back 7 × 24
    // hours.
    const LocalDateTime now = *LocalDateTime::fromLocalFields(2026, 3, 10, 0, 30);
    const auto workoutAt = [](LocalDateTime date) {
        Workout workout;
        workout.date = date;
        return workout;
    };
    const QList<Workout> workouts {
            workoutAt(now), // added just now
            workoutAt(now + 1h), // a clock set back: still within the week
            workoutAt(now - std::chrono::hours(7 * 24) + 1us),
            workoutAt(now - std::chrono::hours(7 * 24)), // exactly a week ago: out
            workoutAt(now - std::chrono::hours(8 * 24)),
    };
    // Counted are now, an hour ahead and a week less one microsecond; exactly seven days ago is
    // out, so the window is open at its start.
    EXPECT_EQ(State::workoutsThisWeek(workouts, now), 3);

    const auto mealAt = [](LocalDateTime date, int calories) {
        NutritionEntry entry;
        entry.date = date;
        entry.calories = calories;
        return entry;
    };
    // The day is the local calendar day: 23:59:59 on the 9th is only 31 minutes earlier but is not
    // counted.
    const QList<NutritionEntry> meals {
            mealAt(*LocalDateTime::fromLocalFields(2026, 3, 10, 0, 0), 500),
            mealAt(*LocalDateTime::fromLocalFields(2026, 3, 10, 23, 59), 20),
            mealAt(*LocalDateTime::fromLocalFields(2026, 3, 9, 23, 59, 59), 700), // 31 minutes before
            mealAt(*LocalDateTime::fromLocalFields(2026, 2, 10, 12, 0), 900),
    };
    // Only the two meals of the 10th are counted: 500 + 20 = 520.
    EXPECT_EQ(State::caloriesToday(meals, now), 520);
}

TEST(HealthScreenState, AddsWhatTheDialogsGiveAndReportsDeletes)
{
    LogCapture log;
    TempData data;
    PreferenceStore store(data.file(QStringLiteral("prefs.sqlite")));
    ManualClock clock;
    ScreenClock screenClock(clock);
    HealthService health(store);
    ActivityService activity(store, clock);
    State state;
    // The clock, health and activity services are all handed over before any add, as every add
    // reads the time and writes to both services.
    state.setClock(&screenClock);
    state.setHealth(&health);
    state.setActivity(&activity);
    QSignalSpy messages(&state, &ScreenState::message);
    const LocalDateTime now = clock.now();
    // Each add is expected to take its id from the clock's milliseconds; the manual clock does not
    // move, so all three records share this id.
    const QString id = QString::number(now.millisecondsSinceEpoch());

    // An empty name is kept empty, the unreadable duration "abc" becomes 0 and the type is
    // "General".
    state.addWorkout(QString(), QStringLiteral("abc"), QStringLiteral("120"));
    // An empty calorie text becomes 0, and the meal type is "snack".
    state.addNutritionEntry(QStringLiteral("Soup"), QStringLiteral(""));
    // "inf" hours falls back to 8, so bedtime is now − 8h; the quality 42 is kept as typed, with
    // no clamping.
    state.addSleepEntry(QStringLiteral("inf"), QStringLiteral("42"));

    ASSERT_EQ(health.workouts().size(), 1);
    EXPECT_EQ(health.workouts().first(),
            (Workout {id, QString(), QStringLiteral("General"), 0, 120, now, std::nullopt}));
    ASSERT_EQ(health.nutritionEntries().size(), 1);
    EXPECT_EQ(health.nutritionEntries().first(),
            (NutritionEntry {id, QStringLiteral("Soup"), 0, 0, 0, 0, now, QStringLiteral("snack")}));
    ASSERT_EQ(health.sleepEntries().size(), 1);
    EXPECT_EQ(health.sleepEntries().first(), (SleepEntry {id, now - 8h, now, 42, std::nullopt}));

    EXPECT_EQ(state.workoutFigure(), QStringLiteral("1 Workouts"));
    EXPECT_EQ(state.caloriesFigure(), QStringLiteral("0 kcal"));
    EXPECT_EQ(state.sleepFigure(), QStringLiteral("8 hours"));
    EXPECT_TRUE(messages.isEmpty()); // adding says nothing
    // Each add is in the feed, newest first.
    const auto entry = [&](const char *type, const char *title, QString description, std::optional<int> minutes) {
        return AppActivity {QString::fromLatin1(type), QString::fromLatin1(title), std::move(description), minutes, now};
    };
    // The feed is newest first, so the sleep entry leads; only the workout carries minutes, its
    // duration of 0.
    EXPECT_EQ(activity.activities(),
            (QList<AppActivity> {entry("sleep", "Sleep", QStringLiteral("8 hours"), std::nullopt),
                    entry("nutrition", "Meal", QStringLiteral("Soup"), std::nullopt),
                    entry("workout", "Workout", QString(), 0)}));

    // A week later the workout has left "This Week" once the screen looks again.
    clock.advance(std::chrono::hours(7 * 24));
    // The figure is recomputed only on refresh; after exactly seven days the workout sits on the
    // window's open edge and drops out.
    state.refresh();
    EXPECT_EQ(state.workoutFigure(), QStringLiteral("0 Workouts"));

    // Unlike adds, each delete posts one message, in the order the deletes were made.
    state.deleteWorkout(id);
    state.deleteNutritionEntry(id);
    state.deleteSleepEntry(id);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("Workout deleted"));
    EXPECT_EQ(messages.at(1).at(0).toString(), QStringLiteral("Nutrition entry deleted"));
    EXPECT_EQ(messages.at(2).at(0).toString(), QStringLiteral("Sleep entry deleted"));
    // With no sleep entry left, the figure reads "No data" instead of "0 hours".
    EXPECT_EQ(state.sleepFigure(), QStringLiteral("No data"));
    EXPECT_EQ(state.workouts()->rowCount(), 0);
    EXPECT_EQ(activity.activities().size(), 3); // deletes record nothing
}
