// The daily streak: consecutive local calendar days with activity, ending today or yesterday.

#include "services/rewards/reward_service.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace vovedi;

TEST(Streak, CountsTheRunEndingTodayOrYesterday)
{
    // Monday 5 January 2026, 09:00 local time.
    const LocalDateTime now = *LocalDateTime::fromLocalFields(2026, 1, 5, 9, 0);
    const QDate today = now.date();
    struct Case {
        const char *what;
        QList<int> daysBack;
        int streak;
    };
    const Case cases[] = {
            {"nothing", {}, 0},
            {"today", {0}, 1},
            {"today and yesterday", {0, 1}, 2},
            {"yesterday and the day before", {1, 2}, 2},
            {"only two days ago", {2}, 0},
            {"only two and three days ago", {2, 3}, 0},
            {"a gap of one day ends it", {0, 1, 3, 4}, 2},
            {"across the turn of the year", {0, 1, 2, 3, 4, 5, 6}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSet<QDate> days;
        for (int back : c.daysBack)
            days.insert(today.addDays(-back));
        EXPECT_EQ(RewardService::streakOf([&](QDate day) { return days.contains(day); }, now), c.streak);
    }
}

TEST(Streak, DaysAreLocalCalendarDaysNotSpansOfHours)
{
    // Just after midnight, an activity a few minutes before midnight was yesterday.
    const LocalDateTime justAfterMidnight = *LocalDateTime::fromLocalFields(2026, 1, 5, 0, 5);
    const QSet<QDate> days {QDate(2026, 1, 5), QDate(2026, 1, 4), QDate(2026, 1, 3)};
    EXPECT_EQ(RewardService::streakOf([&](QDate day) { return days.contains(day); }, justAfterMidnight), 3);
    // Late in the evening, yesterday's early morning is still one day back.
    const LocalDateTime lateEvening = *LocalDateTime::fromLocalFields(2026, 1, 5, 23, 59);
    EXPECT_EQ(RewardService::streakOf([&](QDate day) { return days.contains(day); }, lateEvening), 3);
}
