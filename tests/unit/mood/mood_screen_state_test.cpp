// The mood screen's and the analytics sheet's states over a real store: what a save records
// and says, and when; what a failed save keeps; what the sheet computes.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "screens/mood/mood_analytics_sheet_state.h"
#include "screens/mood/mood_tracking_screen_state.h"
#include "services/activity/activity_service.h"
#include "services/mood/mood_service.h"

#include "coro.h"
#include "qt_printers.h"
#include "temp_data.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace vovedi;
using namespace vovedi::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Builds a fresh store, then the mood service, then the activity service, awaiting each load
// before the next. The services take the store by reference, so it must exist first. When run
// returns, every test starts on fully loaded, empty data. An empty storeFile means prefs.db in
// this test's temp folder; a subclass can pass another path.
class MoodScreenFixture : public ::testing::Test {
protected:
    explicit MoodScreenFixture(const QString &storeFile = {})
    {
        store = std::make_unique<PreferenceStore>(storeFile.isEmpty() ? data.file(QStringLiteral("prefs.db")) : storeFile);
        mood = std::make_unique<MoodService>(*store);
        // run blocks until the load finishes, so the state never sees a half-loaded service.
        run(mood->whenLoaded());
        activity = std::make_unique<ActivityService>(*store, clock);
        run(activity->whenLogLoaded());
        state.setMood(mood.get());
        state.setActivity(activity.get());
        // The screen clock wraps the same manual clock the activity service uses, so labels and
        // logged times agree.
        state.setClock(&screenClock);
    }

    // The message the state showed last, once one came.
    QList<QVariant> awaitMessage()
    {
        // A message sent synchronously is already in the spy, so the event loop runs (up to 5000
        // ms) only when none has arrived yet.
        if (messages.isEmpty()) {
            EXPECT_TRUE(messages.wait(5000)) << "no message came";
        }
        // takeLast removes the message. After a timeout an empty list comes back, so callers can
        // ASSERT on it instead of indexing past the end.
        return messages.isEmpty() ? QList<QVariant>() : messages.takeLast();
    }

    // Members are built in declaration order and destroyed in reverse. The temp folder therefore
    // outlives the store, the clock exists before screenClock takes it, and state exists before
    // the spy connects to it.
    TempData data;
    ManualClock clock;
    ScreenClock screenClock {clock};
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<MoodService> mood;
    std::unique_ptr<ActivityService> activity;
    MoodTrackingScreenState state;
    // Records every message the state emits. Tests read argument 0 as the text, 1 as the kind and
    // 2 as a number (4000 on a successful save).
    QSignalSpy messages {&state, &ScreenState::message};
};

// Every write fails: the store's file would have to live under a plain file.
class FailingStoreFixture : public MoodScreenFixture {
protected:
    // Hands the base fixture a store path whose parent is a plain file, so any write to the store
    // fails.
    FailingStoreFixture() : MoodScreenFixture(blockedPath()) { }

    static QString blockedPath()
    {
        // A function-local static, so the blocking file is made once and stays for the whole run,
        // across every fixture instance.
        static TempData blocker;
        QFile file(blocker.file(QStringLiteral("not-a-folder")));
        (void)file.open(QIODevice::WriteOnly);
        // prefs.db is placed "inside" the plain file; it can be neither created nor written.
        return file.fileName() + QStringLiteral("/prefs.db");
    }
};

} // namespace

// One table drives all three label helpers. Scores 2 and 3 share a face, and so do 4–5, 6–7 and
// 8–10. The feed label differs from the band only at score 1, where it reads "Very Poor" instead
// of "Terrible".
TEST(MoodTrackingScreenState, FacesBandsAndFeedLabels)
{
    struct Case {
        int score;
        const char *face;
        const char *band;
        const char *feed;
    };
    const Case cases[] = {{1, "😢", "Terrible", "Very Poor"}, {2, "😔", "Poor", "Poor"}, {3, "😔", "Poor", "Poor"},
            {4, "😐", "Okay", "Okay"}, {5, "😐", "Okay", "Okay"}, {6, "🙂", "Good", "Good"}, {7, "🙂", "Good", "Good"},
            {8, "😊", "Excellent", "Excellent"}, {10, "😊", "Excellent", "Excellent"}};
    for (const Case &c : cases) {
        EXPECT_EQ(MoodTrackingScreenState::faceFor(c.score), QString::fromUtf8(c.face)) << c.score;
        EXPECT_EQ(MoodTrackingScreenState::bandFor(c.score), QString::fromUtf8(c.band)) << c.score;
        EXPECT_EQ(MoodTrackingScreenState::feedLabelFor(c.score), QString::fromUtf8(c.feed)) << c.score;
    }
}

// save() is asynchronous. Right after the call, saving() is true, no message has come and no
// activity is logged. Only once the message arrives are the activity log and the reset form
// visible. The form returns to score 5 and empty fields, and the activity text is the face and
// band for 7.
TEST_F(MoodScreenFixture, SavedIsSaidOnceStoredThenFeedAndFormFollow)
{
    state.setSelectedScore(7);
    state.toggleActivity(QStringLiteral("Work"));
    state.toggleLocation(QStringLiteral("Work"));
    state.setNotes(QStringLiteral("good day"));
    state.save();
    EXPECT_TRUE(state.saving());
    EXPECT_TRUE(messages.isEmpty()) << "said before the save ended";
    EXPECT_TRUE(activity->activities().isEmpty());

    const QList<QVariant> message = awaitMessage();
    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(message[0].toString(), QStringLiteral("Mood entry saved!"));
    EXPECT_EQ(message[2].toInt(), 4000);
    EXPECT_FALSE(state.saving());
    ASSERT_EQ(activity->activities().size(), 1);
    EXPECT_EQ(activity->activities().front().description, QStringLiteral("🙂 Good"));
    EXPECT_EQ(state.selectedScore(), 5);
    EXPECT_EQ(state.selectedActivity(), QString());
    EXPECT_EQ(state.selectedLocation(), QString());
    EXPECT_EQ(state.notes(), QString());

    // Reads the raw string list back from the store and parses its first element. This checks what
    // was persisted, not just the service's memory.
    const MoodEntry stored = MoodEntry::fromMap(nlohmann::ordered_json::parse(
            store->getStringList(QString::fromLatin1(MoodService::kStoreKey))->front().toStdString()));
    EXPECT_EQ(stored.score, 7);
    EXPECT_EQ(stored.activity, QStringLiteral("Work"));
    EXPECT_EQ(stored.location, QStringLiteral("Work"));
    EXPECT_EQ(stored.notes, QStringLiteral("good day"));

    const QVariantList recent = state.recentEntries();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0].toMap().value(QStringLiteral("band")).toString(), QStringLiteral("Good"));
    // The time label comes from the manual clock's fixed current time, so the expected string is
    // stable.
    EXPECT_EQ(recent[0].toMap().value(QStringLiteral("time")).toString(), QStringLiteral("Jan 05, 2026 - 09:00"));
}

// In a store that rejects writes, the error message carries a non-empty reason after its prefix.
// The form keeps the typed values so the user can retry. Neither the activity log nor the mood
// list gains the unsaved entry.
TEST_F(FailingStoreFixture, FailedSaveSaysWhyAndKeepsTheForm)
{
    state.setSelectedScore(8);
    state.setNotes(QStringLiteral("keep me"));
    state.save();
    const QList<QVariant> message = awaitMessage();
    ASSERT_FALSE(message.isEmpty());
    EXPECT_TRUE(message[0].toString().startsWith(QStringLiteral("Could not save the mood entry: "))) << message[0].toString().toStdString();
    EXPECT_GT(message[0].toString().size(), QStringLiteral("Could not save the mood entry: ").size());
    EXPECT_EQ(message[1].value<ScreenState::MessageKind>(), ScreenState::MessageKind::Error);
    EXPECT_EQ(state.selectedScore(), 8);
    EXPECT_EQ(state.notes(), QStringLiteral("keep me"));
    EXPECT_TRUE(activity->activities().isEmpty());
    EXPECT_TRUE(mood->entries().isEmpty()) << "an unsaved check-in would show as saved";
}

// A negative id is refused at once: the message is already in the spy without waiting, and
// deleteRequested stays silent. A real id is passed on as the signal's first argument.
TEST_F(MoodScreenFixture, DeleteAsksOnlyForEntriesWithAnId)
{
    QSignalSpy asked(&state, &MoodTrackingScreenState::deleteRequested);
    state.requestDelete(-1, QStringLiteral("Jan 05, 2026"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.takeFirst()[0].toString(), QStringLiteral("Cannot delete entry without ID"));
    EXPECT_TRUE(asked.isEmpty());

    state.requestDelete(3, QStringLiteral("Jan 05, 2026"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toLongLong(), 3);
}

// Ages 0 and 6d23h fall in the rolling week, so the average is (8+7)/2 = 7.5. An entry exactly 7
// days old is excluded. The 30-day chart keeps the 0, 6d23h and 7d entries, but not the 40-day
// one. Four entries are too few for a trend. The scores 8, 7, 1 and 2 fall in four different
// bands.
TEST_F(MoodScreenFixture, AnalyticsUseTheRollingWeekAndTheLast30Days)
{
    const LocalDateTime now = clock.now();
    for (const auto &[age, score] : {std::pair {0h, 8}, {6 * 24h + 23h, 7}, {7 * 24h, 1}, {40 * 24h, 2}}) {
        MoodEntry entry;
        entry.score = score;
        entry.timestamp = now - age;
        ASSERT_EQ(run(mood->addMoodEntry(entry)), std::nullopt);
    }
    MoodAnalyticsSheetState sheet;
    sheet.setClock(&screenClock);
    sheet.setMood(mood.get());
    EXPECT_EQ(sheet.weeklyAverageText(), QStringLiteral("7.5/10"));
    EXPECT_EQ(sheet.trend(), QStringLiteral("Insufficient data"));
    EXPECT_EQ(sheet.distribution().size(), 4);
    EXPECT_TRUE(sheet.topActivities().isEmpty());
    ASSERT_EQ(sheet.chartPoints().size(), 3);
    EXPECT_EQ(sheet.chartPoints().front().toPointF().y(), 1); // oldest first
    // The newest point sits at x = 1.0, the right end of the chart.
    EXPECT_DOUBLE_EQ(sheet.chartPoints().back().toPointF().x(), 1.0);
    EXPECT_EQ(sheet.chartSummary(), QStringLiteral("Mood over the last 30 days: 3 check-ins, scores from 1 to 8, latest 8/10."));

    // A change of the service is computed anew.
    QSignalSpy changed(&sheet, &ScreenState::viewChanged);
    // Ids follow add order, so id 1 is the score-8 entry from "now". Without it, only the 7
    // remains in the week, giving 7.0.
    ASSERT_EQ(run(mood->deleteMoodEntry(1)), std::nullopt);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(sheet.weeklyAverageText(), QStringLiteral("7.0/10"));
}
