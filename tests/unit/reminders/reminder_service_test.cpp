// The daily reminder on the manual clock: due at its time, once; missed while closed and
// shown once at the next start; off means none; the settings survive a restart.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "services/reminders/reminder_service.h"

#include "fake_notifier.h"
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

LocalDateTime at(int day, int hour, int minute = 0)
{
    // Every time lands on one fixed month and year; the fields are assumed valid, so the optional
    // is dereferenced without a check.
    return *LocalDateTime::fromLocalFields(2026, 3, day, hour, minute);
}

class ReminderFixture : public ::testing::Test {
protected:
    // Every test starts at 09:00 on day 10 unless it moves the clock before calling start.
    ReminderFixture() { clock.setNow(at(10, 9)); }

    // A start of the application: a new service over the same store.
    ReminderService &start()
    {
        // The old service is destroyed before the new one is built, so two services never share
        // the store and notifier at once.
        service.reset();
        service = std::make_unique<ReminderService>(*store, clock, notifier);
        return *service;
    }

    TempData data;
    ManualClock clock;
    // Outlives every service the fixture starts, so settings written by one start are read back by
    // the next.
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(data.file(u"prefs.db"_s));
    FakeNotifier notifier;
    std::unique_ptr<ReminderService> service;
};

} // namespace

TEST_F(ReminderFixture, OffByDefaultShowsNothing)
{
    ReminderService &reminders = start();
    EXPECT_FALSE(reminders.enabled());
    // With nothing stored the time is 20:00, and bad input later falls back to this value.
    EXPECT_EQ(reminders.timeText(), u"20:00"_s);
    clock.advance(48h);
    EXPECT_TRUE(notifier.shown.isEmpty());
}

TEST_F(ReminderFixture, FiresAtItsTimeOnceADay)
{
    ReminderService &reminders = start();
    reminders.setTimeText(u"18:30"_s);
    reminders.setEnabled(true);

    // Starting from 09:00, adding 9h29 gives 18:29, one minute before the reminder time.
    clock.advance(9h + 29min); // 18:29
    EXPECT_TRUE(notifier.shown.isEmpty()) << "shown before its time";
    clock.advance(1min);
    ASSERT_EQ(notifier.shown.size(), 1);
    EXPECT_EQ(notifier.shown.front(),
            u"Time for a mood check-in | How are you feeling today? Take a moment to check in with your mood."_s);
    clock.advance(5h);
    EXPECT_EQ(notifier.shown.size(), 1) << "shown twice on one day";
    // From 23:30 this crosses the next day's 18:30, giving the second reminder.
    clock.advance(24h);
    EXPECT_EQ(notifier.shown.size(), 2);

    // With the journal included, the reminder text changes from the next day's reminder on.
    reminders.setIncludeJournal(true);
    clock.advance(24h);
    ASSERT_EQ(notifier.shown.size(), 3);
    EXPECT_TRUE(notifier.shown.back().contains(u"journal"_s));
}

TEST_F(ReminderFixture, TurningOnAfterTodaysTimeWaitsForTomorrow)
{
    // 21:00 is already past the default 20:00, so today's reminder counts as passed.
    clock.setNow(at(10, 21));
    ReminderService &reminders = start();
    reminders.setEnabled(true);
    clock.advance(1min);
    EXPECT_TRUE(notifier.shown.isEmpty());
    // 21:01 plus 23 h is 20:01 the next day, just after that day's reminder.
    clock.advance(23h);
    EXPECT_EQ(notifier.shown.size(), 1);
}

TEST_F(ReminderFixture, MissedWhileClosedIsShownOnceAtTheNextStart)
{
    start().setEnabled(true);
    service.reset(); // closed at 09:00, before the reminder's time
    // Writes the enabled setting out so the next start reads it from the store.
    store->flush();

    // 20:00 on days 10 and 11 both passed while no service ran.
    clock.setNow(at(12, 8)); // two reminders passed while closed
    start();
    EXPECT_EQ(notifier.shown.size(), 1) << "missed reminders are shown once, not once each";
    service.reset();
    // A second restart must not show the missed reminders again, so the count stays 1.
    start();
    EXPECT_EQ(notifier.shown.size(), 1) << "shown again after a restart";

    // The settings came back with it.
    EXPECT_TRUE(service->enabled());
    clock.setNow(at(12, 20));
    // From 20:00 on day 12, one check interval lets the running service find that day's reminder
    // due.
    clock.advance(ReminderService::kCheckInterval);
    EXPECT_EQ(notifier.shown.size(), 2);
}

TEST_F(ReminderFixture, ClickAsksForTheMoodTabAndBadTimesAreIgnored)
{
    ReminderService &reminders = start();
    QSignalSpy opened(&reminders, &ReminderService::openRequested);
    Q_EMIT notifier.activated();
    EXPECT_EQ(opened.size(), 1);

    // An hour out of range, a 12-hour form and an empty string are all ignored, keeping the last
    // valid time.
    for (const QString &bad : {u"25:00"_s, u"8pm"_s, QString()}) {
        reminders.setTimeText(bad);
        EXPECT_EQ(reminders.timeText(), u"20:00"_s) << bad.toStdString();
    }
}
