// The health service over a real preference store file: load, order, add, delete, save, and
// what becomes of stored lists it could not read.

#include "core/preference_store.h"
#include "core/sqlite.h"
#include "services/health/health_service.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <gtest/gtest.h>

using namespace vovedi;
using namespace vovedi::test;

namespace {

// The preference keys under which the service keeps its three lists, one text per record.
const QString kWorkouts = QStringLiteral("workouts");
const QString kNutrition = QStringLiteral("nutrition_entries");
const QString kSleep = QStringLiteral("sleep_entries");

// Every date falls in March 2026; the day number alone sets a record's place in the newest-first
// order.
LocalDateTime day(int d, int hour = 9)
{
    return *LocalDateTime::fromLocalFields(2026, 3, d, hour);
}

// Workouts that differ only by id and day, so each ordering assertion depends on the dates alone.
Workout workout(const char *id, int d)
{
    return {QString::fromLatin1(id), QStringLiteral("Run"), QStringLiteral("General"), 30, 200, day(d), {}};
}

NutritionEntry meal(const char *id, int d)
{
    NutritionEntry entry;
    entry.id = QString::fromLatin1(id);
    entry.name = QStringLiteral("Soup");
    entry.calories = 400;
    entry.date = day(d);
    return entry;
}

// Each night runs from midnight to 07:00 on the given day.
SleepEntry night(const char *id, int d)
{
    return {QString::fromLatin1(id), day(d, 0), day(d, 7), 6, {}};
}

QStringList ids(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *id : list)
        result.push_back(QString::fromLatin1(id));
    return result;
}

// The stored form, made by the record's own toMap, so the tests can seed a store as the service
// would have written it.
template<typename Record> QString textOf(const Record &record)
{
    return QString::fromStdString(record.toMap().dump());
}

template<typename Record> QStringList idsOf(const QList<Record> &records)
{
    QStringList ids;
    for (const Record &record : records)
        ids.push_back(record.id);
    return ids;
}

// LogCapture is the first member, so log lines written while the store and the services are built
// are captured too; the store is a unique_ptr so that storedIds can replace it.
struct HealthFixture : ::testing::Test {
    LogCapture log;
    TempData data;
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs.sqlite")));

    // The stored list's ids, as a fresh start reads them.
    QStringList storedIds(const QString &key)
    {
        // Flushing first puts pending writes in the file; a fresh store and service then read it
        // as a restart would.
        store->flush();
        store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs.sqlite")));
        HealthService reread(*store);
        if (key == kWorkouts)
            return idsOf(reread.workouts());
        if (key == kNutrition)
            return idsOf(reread.nutritionEntries());
        return idsOf(reread.sleepEntries());
    }

    QStringList quarantinedKeys()
    {
        // Flushed first so the direct SQLite query sees what the store still holds in memory.
        store->flush();
        sqlite::Connection db(data.file(QStringLiteral("prefs.sqlite")));
        sqlite::Statement rows(db, "SELECT key FROM quarantined_preferences ORDER BY key");
        QStringList keys;
        while (rows.step())
            keys.push_back(rows.columnText(0));
        return keys;
    }
};

} // namespace

TEST_F(HealthFixture, FirstStartIsEmptyAndQuiet)
{
    HealthService health(*store);
    EXPECT_TRUE(health.workouts().isEmpty());
    EXPECT_TRUE(health.nutritionEntries().isEmpty());
    EXPECT_TRUE(health.sleepEntries().isEmpty());
    // An empty store is the normal first start, so loading must log nothing.
    EXPECT_TRUE(log.lines().isEmpty()) << log.dump();
}

TEST_F(HealthFixture, ListsLoadNewestFirstWhateverTheStoredOrder)
{
    store->setStringList(kWorkouts, {textOf(workout("a", 3)), textOf(workout("b", 9)), textOf(workout("c", 5))});
    store->setStringList(kNutrition, {textOf(meal("m", 1)), textOf(meal("n", 2))});
    store->setStringList(kSleep, {textOf(night("s", 4)), textOf(night("t", 6))});
    HealthService health(*store);
    // Loaded lists are sorted by date, newest first: b (day 9), c (5), a (3).
    EXPECT_EQ(idsOf(health.workouts()), ids({"b", "c", "a"}));
    EXPECT_EQ(idsOf(health.nutritionEntries()), ids({"n", "m"}));
    EXPECT_EQ(idsOf(health.sleepEntries()), ids({"t", "s"}));
}

TEST_F(HealthFixture, AnOlderRecordGoesAfterTheNewerOnesInMemoryAndInTheStore)
{
    HealthService health(*store);
    int notifications = 0;
    QObject::connect(&health, &HealthService::changed, [&] { ++notifications; });
    health.addWorkout(workout("new", 10));
    health.addWorkout(workout("newest", 12));
    health.addWorkout(workout("old", 2));
    health.addSleepEntry(night("n1", 5));
    health.addSleepEntry(night("n0", 4));
    // Every add notifies once, five adds in all, whatever the record's position in the list.
    EXPECT_EQ(notifications, 5);
    EXPECT_EQ(idsOf(health.workouts()), ids({"newest", "new", "old"}));
    // The save is awaited before the file is reread, or the reread could see the state before it.
    EXPECT_TRUE(run(health.saved()));
    EXPECT_EQ(storedIds(kWorkouts), ids({"newest", "new", "old"}));
    EXPECT_EQ(storedIds(kSleep), ids({"n1", "n0"}));
    // Every save writes all three keys.
    EXPECT_TRUE(store->contains(kNutrition));
}

TEST_F(HealthFixture, DeleteRemovesEveryRecordWithTheIdAndAnUnknownIdStillSavesAndNotifies)
{
    HealthService health(*store);
    health.addNutritionEntry(meal("same", 3));
    health.addNutritionEntry(meal("other", 4));
    health.addNutritionEntry(meal("same", 5));
    int notifications = 0;
    QObject::connect(&health, &HealthService::changed, [&] { ++notifications; });

    // Both records with the id "same" go, not only the first one found.
    health.deleteNutritionEntry(QStringLiteral("same"));
    EXPECT_EQ(idsOf(health.nutritionEntries()), ids({"other"}));
    health.deleteNutritionEntry(QStringLiteral("missing"));
    health.deleteWorkout(QStringLiteral("other")); // another list's id
    EXPECT_EQ(idsOf(health.nutritionEntries()), ids({"other"}));
    // The unknown id and the other list's id change nothing, yet each delete still notifies, so
    // three deletes give three notifications.
    EXPECT_EQ(notifications, 3);
    EXPECT_TRUE(run(health.saved()));
    EXPECT_EQ(storedIds(kNutrition), ids({"other"}));
}

TEST_F(HealthFixture, AnUnreadableRecordStopsTheLoadAndNothingUnreadIsOverwrittenUnseen)
{
    // The second workout has no date, which the reader refuses, so this list fails as a whole.
    const QStringList workouts {textOf(workout("w1", 3)), QStringLiteral(R"({"name":"no date"})")};
    const QStringList meals {textOf(meal("m1", 3))};
    const QStringList nights {textOf(night("s1", 3))};
    store->setStringList(kWorkouts, workouts);
    store->setStringList(kNutrition, meals);
    store->setStringList(kSleep, nights);
    store->flush();

    HealthService health(*store);
    // The whole load reports a single error line, not one per list.
    EXPECT_EQ(log.count(QStringLiteral("Error loading health data: ")), 1) << log.dump();
    // The list that failed keeps nothing, and the lists after it were never read.
    EXPECT_TRUE(health.workouts().isEmpty());
    EXPECT_TRUE(health.nutritionEntries().isEmpty());
    EXPECT_TRUE(health.sleepEntries().isEmpty());

    // The next add saves all three lists, but each stored one was kept aside before.
    health.addWorkout(workout("w2", 4));
    EXPECT_TRUE(run(health.saved()));
    // All three keys are set aside before being overwritten; ORDER BY key sorts them
    // nutrition_entries, sleep_entries, workouts.
    EXPECT_EQ(quarantinedKeys(), QStringList({kNutrition, kSleep, kWorkouts}));
    // After the save only the new workout is stored; w1 survives only in the quarantined copy.
    EXPECT_EQ(storedIds(kWorkouts), ids({"w2"}));
}

TEST_F(HealthFixture, AFailureInALaterListLeavesTheEarlierOnesLoaded)
{
    store->setStringList(kWorkouts, {textOf(workout("w1", 3))});
    // Calories given as text is refused, so the load stops at the second list after the workouts
    // loaded.
    store->setStringList(kNutrition, {QStringLiteral(R"({"calories":"lots","date":"2026-03-03T09:00:00.000"})")});
    store->setStringList(kSleep, {textOf(night("s1", 3))});
    HealthService health(*store);
    EXPECT_EQ(idsOf(health.workouts()), ids({"w1"}));
    EXPECT_TRUE(health.nutritionEntries().isEmpty());
    EXPECT_TRUE(health.sleepEntries().isEmpty());
    // The failed list and the unread one after it are set aside without any add or save; the
    // loaded workouts are not.
    EXPECT_EQ(quarantinedKeys(), QStringList({kNutrition, kSleep}));
}

TEST_F(HealthFixture, AStoredValueOfAnotherTypeIsUnreadableToo)
{
    // A single string where a list is expected is treated as unreadable, like a bad record.
    store->setString(kWorkouts, QStringLiteral("not a list"));
    HealthService health(*store);
    EXPECT_EQ(log.count(QStringLiteral("Error loading health data: ")), 1) << log.dump();
    EXPECT_TRUE(health.workouts().isEmpty());
    EXPECT_EQ(quarantinedKeys(), QStringList({kWorkouts}));
}
