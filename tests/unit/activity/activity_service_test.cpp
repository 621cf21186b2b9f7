// The activity feed, its entries' texts, and the persisted log behind the counts and the days
// with activity.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "models/app_activity.h"
#include "services/activity/activity_service.h"

#include "coro.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "temp_data.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vovedi;
using namespace vovedi::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Builds a local date-time from fields, with the time defaulting to 09:00:00. The optional result
// is dereferenced unchecked, so every call must pass fields that form a valid local time.
LocalDateTime at(int year, int month, int day, int hour = 9, int minute = 0, int second = 0)
{
    return *LocalDateTime::fromLocalFields(year, month, day, hour, minute, second);
}

// A store in a temporary folder that a test can close and open again, as a restart does.
class ActivityFixture : public ::testing::Test {
protected:
    // Each test starts with a fresh service over an empty store in its own temporary folder. The
    // service's log may still be loading when the test body begins.
    ActivityFixture() { reopen(); }

    ActivityService &service() { return *m_service; }

    // Ends the service and the store (every write finished) and starts both again.
    void reopen()
    {
        // The service is destroyed first because it was built over the store. The store is then
        // flushed, so every pending write reaches the file before a new store reads it. On the
        // first call there is no store yet, which is why the flush is guarded.
        m_service.reset();
        if (m_store)
            m_store->flush();
        m_store.reset();
        // The file name is the same each time, so the new store reads exactly what the previous
        // one wrote.
        m_store = std::make_unique<PreferenceStore>(m_data.file(QStringLiteral("prefs.db")));
        m_service = std::make_unique<ActivityService>(*m_store, clock);
    }
    // Waits for the persisted log to load, so counts and active days reflect every earlier record
    // and not only those made since the restart.
    void reopenLoaded()
    {
        reopen();
        run(m_service->whenLogLoaded());
    }

    // Members are destroyed in reverse order: the service goes first, then the store, then the
    // temporary folder, and the clock last. The clock therefore outlives the service that was
    // given it.
    ManualClock clock;
    TempData m_data;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<ActivityService> m_service;
};

// Keeps the feed's order, so a comparison also checks that the newest entry comes first.
QStringList titlesOf(const QList<AppActivity> &activities)
{
    QStringList titles;
    for (const AppActivity &activity : activities)
        titles.push_back(activity.title);
    return titles;
}

} // namespace

// The minutes suffix appears only when a duration is present. Icon lookup matches the type
// exactly, so "Mood", the empty type and unknown types all fall back to the same icon.
TEST(AppActivity, DisplayTitleAndIcon)
{
    const AppActivity meditation {QStringLiteral("meditation"), QStringLiteral("Mindfulness Meditation"),
            QStringLiteral("Meditation session"), 10, at(2026, 1, 5)};
    EXPECT_EQ(meditation.displayTitle(), QStringLiteral("Mindfulness Meditation (10min)"));
    const AppActivity mood {QStringLiteral("mood"), QStringLiteral("Mood Check-in"), QStringLiteral("🙂 Good"),
            std::nullopt, at(2026, 1, 5)};
    EXPECT_EQ(mood.displayTitle(), QStringLiteral("Mood Check-in"));

    const std::pair<const char *, QString> icons[] = {
            {"meditation", QStringLiteral("🧘")},
            {"mood", QStringLiteral("😊")},
            {"journal", QStringLiteral("📝")},
            {"workout", QStringLiteral("💪")},
            {"nutrition", QStringLiteral("🍎")},
            {"sleep", QStringLiteral("😴")},
            {"voice", QStringLiteral("🎤")},
            {"Mood", QStringLiteral("📱")},
            {"", QStringLiteral("📱")},
            {"chat", QStringLiteral("📱")},
    };
    for (const auto &[type, icon] : icons)
        EXPECT_EQ(activityIcon(QString::fromLatin1(type)), icon) << type;
}

// Each unit is truncated, not rounded: 59s is still "Just now", and 59m59s shows as "59m ago". A
// negative age (clock before the record) also gives "Just now". From seven days on, the record's
// own month and day are shown instead of an age.
TEST(AppActivity, FormattedTimeTruncatesEachUnit)
{
    const LocalDateTime recorded = at(2026, 3, 7, 9, 5);
    const std::pair<std::chrono::microseconds, const char *> cases[] = {
            {-5min, "Just now"},
            {0s, "Just now"},
            {59s, "Just now"},
            {60s, "1m ago"},
            {59min + 59s, "59m ago"},
            {60min, "1h ago"},
            {23h + 59min, "23h ago"},
            {24h, "1d ago"},
            {6 * 24h + 23h, "6d ago"},
            {7 * 24h, "Mar 7"},
            {40 * 24h, "Mar 7"},
    };
    const AppActivity activity {QStringLiteral("mood"), QStringLiteral("t"), QStringLiteral("d"), std::nullopt, recorded};
    for (const auto &[age, expected] : cases)
        EXPECT_EQ(activity.formattedTime(recorded + age), QString::fromUtf8(expected)) << age.count();
}

// The stored form keeps its keys in a fixed order and writes the timestamp with milliseconds; a
// missing duration is written as null and reads back as empty. A non-object, a missing type, a
// string duration or an unparsable timestamp all raise invalid_argument.
TEST(AppActivity, StoredFormReadsBackAndRejectsWhatItCannotRead)
{
    const AppActivity activity {QStringLiteral("meditation"), QStringLiteral("Body Scan"),
            QStringLiteral("Meditation session"), 15, at(2026, 3, 7, 9, 5)};
    const std::string text = activity.toMap().dump();
    EXPECT_EQ(text,
            R"({"type":"meditation","title":"Body Scan","description":"Meditation session","duration":15,)"
            R"("timestamp":"2026-03-07T09:05:00.000"})");
    EXPECT_EQ(AppActivity::fromMap(nlohmann::ordered_json::parse(text)), activity);

    AppActivity noDuration = activity;
    noDuration.duration.reset();
    EXPECT_EQ(AppActivity::fromMap(noDuration.toMap()), noDuration);
    EXPECT_TRUE(noDuration.toMap().at("duration").is_null());

    const char *rejected[] = {
            R"([1,2])",
            R"({"title":"t","description":"d","duration":null,"timestamp":"2026-03-07T09:05:00.000"})",
            R"({"type":"mood","title":"t","description":"d","duration":"10","timestamp":"2026-03-07T09:05:00.000"})",
            R"({"type":"mood","title":"t","description":"d","duration":null,"timestamp":"soon"})",
    };
    for (const char *json : rejected)
        EXPECT_THROW((void)AppActivity::fromMap(nlohmann::ordered_json::parse(json)), std::invalid_argument) << json;
}

// The feed is newest first and capped at 50 entries. Recording 52 entries drops "1" and then "2",
// and recentActivities returns the first five.
TEST_F(ActivityFixture, FeedKeepsTheNewest50NewestFirst)
{
    run(service().whenLogLoaded());
    EXPECT_TRUE(service().recentActivities().isEmpty());
    for (int i = 1; i <= 3; ++i)
        service().recordActivity(QStringLiteral("mood"), QString::number(i), QString());
    EXPECT_EQ(titlesOf(service().recentActivities()), (QStringList {u"3"_s, u"2"_s, u"1"_s}));

    for (int i = 4; i <= 51; ++i)
        service().recordActivity(QStringLiteral("mood"), QString::number(i), QString());
    // After 51 records only the oldest, "1", is dropped, which leaves "51" down to "2": 50
    // entries.
    ASSERT_EQ(service().activities().size(), 50);
    EXPECT_EQ(service().activities().front().title, QStringLiteral("51"));
    EXPECT_EQ(service().activities().back().title, QStringLiteral("2"));

    service().recordActivity(QStringLiteral("mood"), QStringLiteral("52"), QString());
    ASSERT_EQ(service().activities().size(), 50);
    EXPECT_EQ(service().activities().front().title, QStringLiteral("52"));
    EXPECT_EQ(service().activities().back().title, QStringLiteral("3"));
    EXPECT_EQ(titlesOf(service().recentActivities()), (QStringList {u"52"_s, u"51"_s, u"50"_s, u"49"_s, u"48"_s}));
}

// A mood entry's description is the emoji, a space, then the mood. Both count methods match the
// type case-sensitively, so "Mood" counts 0.
TEST_F(ActivityFixture, HelpersRecordTheirTextsAndTypesCountExactly)
{
    run(service().whenLogLoaded());
    service().recordMeditation(QStringLiteral("Mindfulness Meditation"), 10);
    service().recordMoodEntry(QStringLiteral("Good"), QStringLiteral("🙂"));
    service().recordVoiceMemo(QStringLiteral("Groceries"));

    const QList<AppActivity> &feed = service().activities();
    ASSERT_EQ(feed.size(), 3);
    EXPECT_EQ(feed[0], (AppActivity {QStringLiteral("voice"), QStringLiteral("Voice Memo"),
                               QStringLiteral("Groceries"), std::nullopt, clock.now()}));
    EXPECT_EQ(feed[1], (AppActivity {QStringLiteral("mood"), QStringLiteral("Mood Check-in"),
                               QStringLiteral("🙂 Good"), std::nullopt, clock.now()}));
    EXPECT_EQ(feed[2], (AppActivity {QStringLiteral("meditation"), QStringLiteral("Mindfulness Meditation"),
                               QStringLiteral("Meditation session"), 10, clock.now()}));

    EXPECT_EQ(service().getActivityCount(QStringLiteral("mood")), 1);
    EXPECT_EQ(service().getActivityCount(QStringLiteral("Mood")), 0);
    EXPECT_EQ(service().countOf(QStringLiteral("mood")), 1);
    EXPECT_EQ(service().countOf(QStringLiteral("Mood")), 0);
}

// The changed signal fires before the callback and already sees the new entry (size 1). Clearing
// the callback with {} stops only the callback; changed still fires, which is why there are three
// events.
TEST_F(ActivityFixture, NotifiesFirstThenRunsTheCallbackBeforeReturning)
{
    run(service().whenLogLoaded());
    QStringList events;
    QObject::connect(&service(), &Observable::changed, [&] {
        events.push_back(QStringLiteral("changed ") + QString::number(service().activities().size()));
    });
    service().setOnActivityRecorded([&] { events.push_back(QStringLiteral("callback")); });
    service().recordVoiceMemo(QStringLiteral("memo"));
    EXPECT_EQ(events, (QStringList {u"changed 1"_s, u"callback"_s}));

    service().setOnActivityRecorded({});
    service().recordVoiceMemo(QStringLiteral("memo"));
    EXPECT_EQ(events.size(), 3);
}

// The counts come from the persisted log, not the feed: the feed keeps 50 entries while the counts
// total 60. Active days are local dates, newest first, and only days that have records; the record
// at 23:00 counts for Mar 1 and the one at 00:30 counts for Mar 4.
TEST_F(ActivityFixture, CountsDaysAndFeedSurviveARestart)
{
    run(service().whenLogLoaded());
    // 60 activities over three days.
    clock.setNow(at(2026, 3, 1, 23, 0));
    for (int i = 0; i < 20; ++i)
        service().recordMeditation(QStringLiteral("m%1").arg(i), 5);
    clock.setNow(at(2026, 3, 3, 8, 0));
    for (int i = 0; i < 30; ++i)
        service().recordMoodEntry(QStringLiteral("Good"), QStringLiteral("🙂"));
    clock.setNow(at(2026, 3, 4, 0, 30));
    for (int i = 0; i < 10; ++i)
        service().recordVoiceMemo(QStringLiteral("v%1").arg(i));
    const QList<AppActivity> feedBefore = service().activities();
    // Waits until every write has finished, so the restart reads all 60 records.
    ASSERT_TRUE(run(service().settled()));

    reopenLoaded();
    EXPECT_EQ(service().countOf(QStringLiteral("meditation")), 20);
    EXPECT_EQ(service().countOf(QStringLiteral("mood")), 30);
    EXPECT_EQ(service().countOf(QStringLiteral("voice")), 10);
    EXPECT_EQ(service().activeDays(), (QList<QDate> {QDate(2026, 3, 4), QDate(2026, 3, 3), QDate(2026, 3, 1)}));
    EXPECT_TRUE(service().isActiveDay(QDate(2026, 3, 3)));
    EXPECT_FALSE(service().isActiveDay(QDate(2026, 3, 2)));
    EXPECT_EQ(service().activities(), feedBefore);
    // The feed keeps the newest 50 of 60, so the first ten meditations, m0 to m9, are dropped and
    // m10 is the oldest kept.
    EXPECT_EQ(service().activities().back().title, QStringLiteral("m10"));
}

// Writing kSegmentSize + 2 records fills segment 0 and puts 2 rows in segment 1. After a restart a
// new record is appended to the partly filled segment 1, which then holds 3 rows, rather than
// starting a new segment.
TEST_F(ActivityFixture, LogIsWrittenInSegmentsOneRowPerRecord)
{
    run(service().whenLogLoaded());
    for (qsizetype i = 0; i < ActivityLog::kSegmentSize + 2; ++i)
        service().recordVoiceMemo(QString::number(i));
    ASSERT_TRUE(run(service().settled()));
    EXPECT_EQ(m_store->getStringList(ActivityLog::segmentKey(0))->size(), ActivityLog::kSegmentSize);
    EXPECT_EQ(m_store->getStringList(ActivityLog::segmentKey(1))->size(), 2);

    reopenLoaded();
    EXPECT_EQ(service().countOf(QStringLiteral("voice")), ActivityLog::kSegmentSize + 2);
    service().recordVoiceMemo(QStringLiteral("after the restart"));
    ASSERT_TRUE(run(service().settled()));
    EXPECT_EQ(m_store->getStringList(ActivityLog::segmentKey(1))->size(), 3);
    // Index 0 is the post-restart memo, so index 1 is the last record written before the restart,
    // numbered kSegmentSize + 1.
    EXPECT_EQ(service().activities().at(1).description, QString::number(ActivityLog::kSegmentSize + 1));
}

// A record made before the log has loaded is counted at once and is merged with the loaded log
// rather than replaced by it. The clock moves a day ahead, which gives two active days.
TEST_F(ActivityFixture, ActivitiesRecordedWhileTheLogLoadsAreKept)
{
    for (int i = 0; i < 60; ++i)
        service().recordMoodEntry(QStringLiteral("Okay"), QStringLiteral("😐"));
    ASSERT_TRUE(run(service().settled()));

    reopen();
    ASSERT_FALSE(service().isLogLoaded());
    clock.advance(24h);
    service().recordVoiceMemo(QStringLiteral("early"));
    EXPECT_EQ(service().countOf(QStringLiteral("voice")), 1);
    run(service().whenLogLoaded());

    EXPECT_EQ(service().countOf(QStringLiteral("mood")), 60);
    EXPECT_EQ(service().countOf(QStringLiteral("voice")), 1);
    EXPECT_EQ(service().activeDays().size(), 2);
    ASSERT_EQ(service().activities().size(), 50);
    EXPECT_EQ(service().activities().front().title, QStringLiteral("Voice Memo"));
    EXPECT_EQ(service().activities().at(1).title, QStringLiteral("Mood Check-in"));

    // And the early one is in the log for the next start.
    ASSERT_TRUE(run(service().settled()));
    reopenLoaded();
    EXPECT_EQ(service().countOf(QStringLiteral("voice")), 1);
    EXPECT_EQ(service().countOf(QStringLiteral("mood")), 60);
}

// Segment 0 holds two readable rows and two unreadable ones (invalid JSON and a bad timestamp).
// Segment 1 is a string rather than a list.
TEST_F(ActivityFixture, UnreadableRecordsAreSkippedAndKeptUnreadableSegmentsSetAside)
{
    const QString good = QString::fromStdString(
            AppActivity {QStringLiteral("mood"), QStringLiteral("Mood Check-in"), QStringLiteral("😐 Okay"),
                    std::nullopt, at(2026, 1, 4)}
                    .toMap()
                    .dump());
    const QString bad = QStringLiteral(R"({"type":"mood","timestamp":"never"})");
    m_store->setStringList(ActivityLog::segmentKey(0), {good, QStringLiteral("{not json"), bad, good});
    m_store->setString(ActivityLog::segmentKey(1), QStringLiteral("a text, not a list"));
    // Taken as a baseline, so the check below counts only what this load quarantines.
    const int quarantinedBefore = m_store->quarantinedCount();

    LogCapture log;
    reopenLoaded();
    EXPECT_EQ(service().countOf(QStringLiteral("mood")), 2);
    EXPECT_EQ(service().activities().size(), 2);
    // The error counts the two unreadable rows; the wrong-typed segment adds nothing to that
    // number.
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading activity log: 2 entries could not be read"))) << log.dump();
    // Both damaged segments are kept whole in the quarantine; the readable records stay in
    // the log, so that the next start reads (and tells) nothing unreadable again.
    EXPECT_EQ(m_store->quarantinedCount(), quarantinedBefore + 2);
    EXPECT_FALSE(m_store->contains(ActivityLog::segmentKey(1)));
    service().recordVoiceMemo(QStringLiteral("memo"));
    ASSERT_TRUE(run(service().settled()));
    // A missing key yields an empty list, so the size assertion fails instead of dereferencing an
    // empty optional.
    const QStringList stored = m_store->getStringList(ActivityLog::segmentKey(0)).value_or(QStringList());
    ASSERT_EQ(stored.size(), 3);
    // Segment 0 was rewritten with only its readable rows, so the new memo became the third row.
    EXPECT_EQ(stored.first(2), (QStringList {good, good}));
    log.clear();
    reopenLoaded();
    EXPECT_FALSE(log.contains(QStringLiteral("could not be read"))) << log.dump();
    EXPECT_EQ(service().countOf(QStringLiteral("mood")), 2);
}
