#pragma once

// The user's workouts, meals and nights of sleep, each list newest first and kept in the
// preference store under its own key ("workouts", "nutrition_entries", "sleep_entries") as
// one JSON text per record. Every change saves all three lists (only changed rows reach the
// file) and notifies.
//
// Loading stops at the first record that cannot be read, leaving that list and the lists
// after it empty. Nothing unread is lost: each of those stored lists is set aside in the
// store's quarantine before the next save writes over it.

#include "core/observable.h"
#include "core/persisted_json_list.h"
#include "models/health_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace vovedi {

class PreferenceStore;

class HealthService : public Observable {
    Q_OBJECT
public:
    static constexpr auto kWorkoutsKey = "workouts";
    static constexpr auto kNutritionKey = "nutrition_entries";
    static constexpr auto kSleepKey = "sleep_entries";

    // Reads the stored lists before it returns (the store serves them from memory).
    explicit HealthService(PreferenceStore &store, QObject *parent = nullptr);

    // Newest first: workouts and meals by date, nights by bed time.
    [[nodiscard]] const QList<Workout> &workouts() const { return m_workouts.items(); }
    [[nodiscard]] const QList<NutritionEntry> &nutritionEntries() const { return m_nutrition.items(); }
    [[nodiscard]] const QList<SleepEntry> &sleepEntries() const { return m_sleep.items(); }

    // Puts the record in its place (before any of the same date), saves and notifies. The
    // record is taken as it is: the caller gives it its id.
    void addWorkout(Workout workout);
    void addNutritionEntry(NutritionEntry entry);
    void addSleepEntry(SleepEntry entry);
    // Removes every record of the list with this id (none matching removes nothing), then
    // saves and notifies all the same.
    void deleteWorkout(const QString &id);
    void deleteNutritionEntry(const QString &id);
    void deleteSleepEntry(const QString &id);

    // Resumes once every save started so far has ended; false when one of them failed.
    QCoro::Task<bool> saved() const { return m_saves.settled(); }

private:
    void _loadData();
    void _saveData();
    void saveAndNotify();
    void quarantineUnread(const char *key);

    PreferenceStore &m_store;
    PersistedJsonList<Workout> m_workouts;
    PersistedJsonList<NutritionEntry> m_nutrition;
    PersistedJsonList<SleepEntry> m_sleep;
    SaveTracker m_saves;
};

} // namespace vovedi
