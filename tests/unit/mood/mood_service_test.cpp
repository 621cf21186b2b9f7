// Mood check-ins: the stored form, ids, order, the week, the analytics, and what a failed
// load leaves in the store.

#include "core/preference_store.h"
#include "core/sqlite.h"
#include "models/mood_entry.h"
#include "services/mood/mood_service.h"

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

const LocalDateTime kMonday = *LocalDateTime::fromLocalFields(2026, 1, 5, 9);

// Leaves the id unset so the service assigns it on add.
MoodEntry entryAt(LocalDateTime when, int score, std::optional<QString> activity = std::nullopt)
{
    MoodEntry entry;
    entry.score = score;
    entry.timestamp = when;
    entry.activity = std::move(activity);
    return entry;
}

// Gives each test one service over a store file in its own temp folder. reopen can repeat this to
// stand for a restart.
class MoodFixture : public ::testing::Test {
protected:
    MoodFixture() { reopen(); }

    MoodService &service() { return *m_service; }
    PreferenceStore &store() { return *m_store; }

    // The service goes first because it holds the store by reference. The store is flushed so
    // pending writes reach the file before it is dropped. A new store and service on the same file
    // then reload what was saved.
    void reopen()
    {
        m_service.reset();
        if (m_store)
            m_store->flush();
        m_store.reset();
        m_store = std::make_unique<PreferenceStore>(m_data.file(QStringLiteral("prefs.db")));
        m_service = std::make_unique<MoodService>(*m_store);
        run(m_service->whenLoaded());
    }
    // A nullopt result means the add reported no error.
    void add(const MoodEntry &entry) { ASSERT_EQ(run(service().addMoodEntry(entry)), std::nullopt); }
    // Adds check-ins one hour apart, the first of `scores` newest.
    void addScores(std::initializer_list<int> scores)
    {
        // The first score sits at kMonday and each next one is an hour older, so the list reads
        // newest first.
        LocalDateTime when = kMonday;
        for (int score : scores) {
            add(entryAt(when, score));
            when = when - 1h;
        }
    }
    QList<qint64> ids()
    {
        QList<qint64> ids;
        // Entries with no id show up as -1 in the returned list.
        for (const MoodEntry &entry : service().entries())
            ids.push_back(entry.id.value_or(-1));
        return ids;
    }

    // Declared first, so the temp folder is destroyed last, after the store that writes into it.
    TempData m_data;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<MoodService> m_service;
};

} // namespace

// toMap writes keys in a fixed order, with the timestamp in whole milliseconds. Here
// 1767600000123999 µs becomes 1767600000123, dropping the sub-millisecond part. Unset optional
// fields are written as null, and fromMap accepts them either as null or absent.
TEST(MoodEntry, StoredFormIsCompactOrderedAndReadsBack)
{
    MoodEntry full;
    full.id = 3;
    full.score = 7;
    full.notes = QStringLiteral("Long walk");
    full.timestamp = LocalDateTime::fromMicrosecondsSinceEpoch(1767600000123999); // rounded down
    full.activity = QStringLiteral("Exercise");
    full.location = QStringLiteral("Outdoors");
    EXPECT_EQ(full.toMap().dump(),
            R"({"id":3,"score":7,"notes":"Long walk","timestamp":1767600000123,"activity":"Exercise","location":"Outdoors"})");

    const MoodEntry bare = entryAt(LocalDateTime::fromMillisecondsSinceEpoch(1767600000000), 5);
    EXPECT_EQ(bare.toMap().dump(),
            R"({"id":null,"score":5,"notes":null,"timestamp":1767600000000,"activity":null,"location":null})");
    EXPECT_EQ(MoodEntry::fromMap(bare.toMap()), bare);
    EXPECT_EQ(MoodEntry::fromMap(nlohmann::ordered_json::parse(R"({"score":5,"timestamp":1767600000000})")), bare);

    // Rejected inputs: a missing score, a fractional score, a missing timestamp, a timestamp given
    // as text and an id given as text. Each must throw invalid_argument.
    const char *rejected[] = {
            R"({"id":1,"timestamp":1767600000000})",
            R"({"id":1,"score":5.5,"timestamp":1767600000000})",
            R"({"id":1,"score":5})",
            R"({"id":1,"score":5,"timestamp":"2026-01-05T09:00:00"})",
            R"({"id":"1","score":5,"timestamp":1767600000000})",
    };
    for (const char *json : rejected)
        EXPECT_THROW((void)MoodEntry::fromMap(nlohmann::ordered_json::parse(json)), std::invalid_argument) << json;
}

TEST(MoodEntry, Bands)
{
    // Band edges: 0–1 Terrible, 2–3 Poor, 4–5 Okay, 6–7 Good, 8 and above Excellent.
    const std::pair<int, const char *> cases[] = {{0, "Terrible"}, {1, "Terrible"}, {2, "Poor"}, {3, "Poor"},
            {4, "Okay"}, {5, "Okay"}, {6, "Good"}, {7, "Good"}, {8, "Excellent"}, {10, "Excellent"}};
    for (const auto &[score, band] : cases)
        EXPECT_EQ(moodBand(score), QString::fromLatin1(band)) << score;
}

// A new id is always one more than the largest present. After the list is rewritten with ids 5, 2,
// 1 and one null, the next add gets 6. The null-id entry is kept as is. Deleting 6 then lets the
// next add reuse 6.
TEST_F(MoodFixture, IdsAreOneMoreThanTheLargest)
{
    add(entryAt(kMonday, 5));
    EXPECT_EQ(ids(), (QList<qint64> {1}));

    // Ids 1, 2 and 5 stored (one entry without id), then a new one.
    store().setStringList(QString::fromLatin1(MoodService::kStoreKey),
            {QStringLiteral(R"({"id":5,"score":5,"notes":null,"timestamp":1767600000000,"activity":null,"location":null})"),
                    QStringLiteral(R"({"id":null,"score":5,"notes":null,"timestamp":1767590000000,"activity":null,"location":null})"),
                    QStringLiteral(R"({"id":2,"score":5,"notes":null,"timestamp":1767580000000,"activity":null,"location":null})"),
                    QStringLiteral(R"({"id":1,"score":5,"notes":null,"timestamp":1767570000000,"activity":null,"location":null})")});
    // Reloading picks up the list just written straight into the store behind the service.
    reopen();
    add(entryAt(kMonday + 1h, 5));
    EXPECT_EQ(ids(), (QList<qint64> {6, 5, -1, 2, 1}));

    // Deleting the largest frees its id.
    ASSERT_EQ(run(service().deleteMoodEntry(6)), std::nullopt);
    add(entryAt(kMonday + 2h, 5));
    EXPECT_EQ(ids(), (QList<qint64> {6, 5, -1, 2, 1}));

    // An id nobody has removes nothing but still saves.
    ASSERT_EQ(run(service().deleteMoodEntry(42)), std::nullopt);
    // All five entries remain after deleting an unknown id.
    EXPECT_EQ(service().entries().size(), 5);
}

// The list is newest first. An entry with an equal timestamp goes after the existing one, so id 4
// follows id 1, giving 2, 1, 4, 3. getRecentEntries caps at the number present. Notes of bare
// spaces are kept verbatim through a restart.
TEST_F(MoodFixture, EntriesArePlacedByTimeAndSurviveARestart)
{
    MoodEntry noted = entryAt(kMonday, 8, QStringLiteral("Work"));
    noted.notes = QStringLiteral("   ");
    add(noted);
    add(entryAt(kMonday + 2h, 4));
    add(entryAt(kMonday - 3h, 2)); // older than both: goes last, not first
    add(entryAt(kMonday, 6)); // same time as an earlier one: after it
    EXPECT_EQ(ids(), (QList<qint64> {2, 1, 4, 3}));
    EXPECT_EQ(service().getRecentEntries(2).size(), 2);
    EXPECT_EQ(service().getRecentEntries(5).size(), 4);

    const QList<MoodEntry> before = service().entries();
    reopen();
    ASSERT_EQ(service().entries().size(), 4);
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(service().entries()[i].id, before[i].id);
        EXPECT_EQ(service().entries()[i].timestamp.millisecondsSinceEpoch(), before[i].timestamp.millisecondsSinceEpoch());
    }
    EXPECT_EQ(service().entries()[1].notes, QStringLiteral("   "));
}

// Both ends of the week are exclusive: entries exactly at start and at start+7d are left out. The
// two inside come newest first, averaging (9+6)/2 = 7.5. An empty week averages 0.0.
TEST_F(MoodFixture, WeekBoundsAreExclusive)
{
    const LocalDateTime start = kMonday;
    add(entryAt(start, 1));
    add(entryAt(start + 1ms, 6));
    add(entryAt(start + 7 * 24h - 1ms, 9));
    add(entryAt(start + 7 * 24h, 2));
    const QList<MoodEntry> week = service().getMoodEntriesForWeek(start);
    ASSERT_EQ(week.size(), 2);
    EXPECT_EQ(week[0].score, 9);
    EXPECT_EQ(week[1].score, 6);
    EXPECT_DOUBLE_EQ(service().getAverageMoodForWeek(start), 7.5);
    EXPECT_DOUBLE_EQ(service().getAverageMoodForWeek(start + 30 * 24h), 0.0);

    // The rolling week holds a check-in made this very moment and one made 7 days less 1 ms ago.
    const LocalDateTime now = start + 7 * 24h - 1ms;
    // With now at start+7d−1ms, the rolling window keeps the entries at now and at start+1ms, but
    // not the one at start itself.
    const QList<MoodEntry> rolling = service().getMoodEntriesForWeek(MoodService::rollingWeekStart(now));
    ASSERT_EQ(rolling.size(), 2);
    EXPECT_EQ(rolling[0].score, 9);
    EXPECT_EQ(rolling[1].score, 6);
}

// The newest seven scores are compared with up to seven before them, and fewer than eight entries
// is insufficient. The change must exceed 1.0 either way. Seven 8s against one 7 differ by exactly
// 1.0, which is Stable, while against a 6 they are Improving. In the 15-entry case the 10 falls
// outside both groups.
TEST_F(MoodFixture, TrendComparesGroupsOfSevenEntries)
{
    EXPECT_EQ(service().getMoodTrend(), QStringLiteral("Insufficient data"));
    struct Case {
        std::initializer_list<int> scores; // newest first
        const char *trend;
    };
    const Case cases[] = {
            {{9}, "Insufficient data"},
            {{9, 1, 1, 1, 1, 1, 1}, "Insufficient data"},
            {{8, 8, 8, 8, 8, 8, 8, 7}, "Stable"}, // exactly 1.0 better
            {{8, 8, 8, 8, 8, 8, 8, 6}, "Improving"},
            {{6, 6, 6, 6, 6, 6, 6, 7}, "Stable"}, // exactly 1.0 worse
            {{6, 6, 6, 6, 6, 6, 6, 8, 8, 8, 8, 8, 8, 8}, "Declining"},
            {{7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 10}, "Stable"}, // the 15th is not counted
            {{5, 5, 5, 5, 5, 5, 5, 9, 1}, "Stable"},
    };
    for (const Case &c : cases) {
        // Iterates over a copy, because each delete changes the service's own list.
        for (const MoodEntry &entry : QList<MoodEntry>(service().entries()))
            (void)run(service().deleteMoodEntry(*entry.id));
        addScores(c.scores);
        EXPECT_EQ(service().getMoodTrend(), QString::fromLatin1(c.trend)) << c.scores.size() << " entries";
    }
}

// Distribution keys appear in the order each band is first met, newest first. Good (7) comes
// before Poor (2), and Excellent (9) gets all four 8+ scores. Top activities are sorted by count,
// with ties kept in first-seen order. The entry with no activity is skipped, and only five are
// kept, so Other and Exercise drop.
TEST_F(MoodFixture, DistributionAndTopActivitiesKeepFirstOccurrenceOrder)
{
    EXPECT_TRUE(service().getMoodDistribution().isEmpty());
    EXPECT_TRUE(service().getTopActivities().isEmpty());

    // Newest first: Work, Rest, Hobby, (none), Work, Rest, Social, Family, Other, Exercise.
    const std::pair<int, const char *> added[] = {{7, "Work"}, {2, "Rest"}, {9, "Hobby"}, {6, nullptr},
            {1, "Work"}, {10, "Rest"}, {3, "Social"}, {5, "Family"}, {8, "Other"}, {8, "Exercise"}};
    LocalDateTime when = kMonday;
    for (const auto &[score, activity] : added) {
        add(entryAt(when, score, activity ? std::optional(QString::fromLatin1(activity)) : std::nullopt));
        when = when - 1h;
    }
    const OrderedMap<int> expected {
            {QStringLiteral("Good"), 2}, {QStringLiteral("Poor"), 2}, {QStringLiteral("Excellent"), 4},
            {QStringLiteral("Terrible"), 1}, {QStringLiteral("Okay"), 1}};
    EXPECT_EQ(service().getMoodDistribution(), expected);

    const QList<std::pair<QString, int>> top {{QStringLiteral("Work"), 2}, {QStringLiteral("Rest"), 2},
            {QStringLiteral("Hobby"), 1}, {QStringLiteral("Social"), 1}, {QStringLiteral("Family"), 1}};
    EXPECT_EQ(service().getTopActivities(), top);

    // Counts follow deletions: the newest Work goes, so Rest leads and Work ties on one.
    ASSERT_EQ(run(service().deleteMoodEntry(1)), std::nullopt);
    const QList<std::pair<QString, int>> afterDelete {{QStringLiteral("Rest"), 2}, {QStringLiteral("Hobby"), 1},
            {QStringLiteral("Work"), 1}, {QStringLiteral("Social"), 1}, {QStringLiteral("Family"), 1}};
    EXPECT_EQ(service().getTopActivities(), afterDelete);
}

// One unreadable element, a textual score, makes the whole list load as empty. This logs one error
// and moves the stored list aside in the store's quarantine. The later save must not erase the
// quarantined copy, which is checked by querying the database file directly.
TEST_F(MoodFixture, UnreadableStoredListLoadsNothingAndSurvivesTheNextSave)
{
    const QString key = QString::fromLatin1(MoodService::kStoreKey);
    const QStringList stored {
            QStringLiteral(R"({"id":1,"score":5,"notes":null,"timestamp":1767600000000,"activity":null,"location":null})"),
            QStringLiteral(R"({"id":2,"score":"high","notes":null,"timestamp":1767600001000,"activity":null,"location":null})")};
    store().setStringList(key, stored);
    const int quarantinedBefore = store().quarantinedCount();

    LogCapture log;
    reopen();
    EXPECT_TRUE(service().entries().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("Error loading mood entries: ")), 1) << log.dump();
    EXPECT_EQ(store().quarantinedCount(), quarantinedBefore + 1);

    add(entryAt(kMonday, 5));
    // Flushes so the quarantined row is on disk before a second connection reads the file.
    store().flush();
    sqlite::Connection db(m_data.file(QStringLiteral("prefs.db")));
    sqlite::Statement kept(db, "SELECT value FROM quarantined_preferences WHERE key = ?1");
    kept.bind(1, key);
    ASSERT_TRUE(kept.step());
    EXPECT_TRUE(kept.columnText(0).contains(QStringLiteral("high"))) << kept.columnText(0).toStdString();
}

// The service is rebuilt without awaiting its load. The add must wait for the stored entries, so
// it gets id 3 and keeps ids 2 and 1. The reopen shows the saved list holds all three.
TEST_F(MoodFixture, AChangeWhileLoadingWaitsForTheStoredEntries)
{
    add(entryAt(kMonday, 5));
    add(entryAt(kMonday + 1h, 6));
    m_service.reset();
    m_service = std::make_unique<MoodService>(store());
    ASSERT_FALSE(service().isLoaded());
    // Started before the stored entries are read: it must neither be lost nor save over them.
    ASSERT_EQ(run(service().addMoodEntry(entryAt(kMonday + 2h, 7))), std::nullopt);
    EXPECT_EQ(ids(), (QList<qint64> {3, 2, 1}));
    reopen();
    EXPECT_EQ(ids(), (QList<qint64> {3, 2, 1}));
}
