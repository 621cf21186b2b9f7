#include "services/health/health_service.h"

#include "core/logging.h"
#include "core/preference_store.h"

#include <algorithm>
#include <vector>

namespace vovedi {
namespace {

const QString kLoadFailure = QStringLiteral("Error loading health data: ");
const QString kSaveFailure = QStringLiteral("Error saving health data: ");

PersistedListSettings settingsFor(const char *key)
{
    // A list is replaced only once every one of its records was read.
    return {QString::fromLatin1(key), ListOrder::newestFirst, KeepOnFailure::nothing, lcHealth, kLoadFailure,
            kSaveFailure};
}

LocalDateTime dateOf(const Workout &workout)
{
    return workout.date;
}
LocalDateTime dateOf(const NutritionEntry &entry)
{
    return entry.date;
}
LocalDateTime dateOf(const SleepEntry &entry)
{
    return entry.bedTime;
}

template<typename Record> void sortNewestFirst(PersistedJsonList<Record> &list)
{
    const auto newer = [](const Record &a, const Record &b) { return dateOf(a) > dateOf(b); };
    if (!std::is_sorted(list.items().begin(), list.items().end(), newer))
        list.sort(newer);
}

template<typename Record> void insertInPlace(PersistedJsonList<Record> &list, Record record)
{
    const LocalDateTime date = dateOf(record);
    const auto at = std::partition_point(list.items().begin(), list.items().end(),
            [date](const Record &existing) { return dateOf(existing) > date; });
    list.insertAt(at - list.items().begin(), std::move(record));
}

template<typename Record> void removeWithId(PersistedJsonList<Record> &list, const QString &id)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.items().at(i).id == id)
            list.removeAt(i);
    }
}

} // namespace

HealthService::HealthService(PreferenceStore &store, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_workouts(settingsFor(kWorkoutsKey)),
      m_nutrition(settingsFor(kNutritionKey)),
      m_sleep(settingsFor(kSleepKey))
{
    _loadData();
}

void HealthService::_loadData()
{
    notifyListeners();
    // In this order, stopping at the first list that cannot be read; that list has been set
    // aside by its load.
    const bool workoutsRead = m_workouts.load(m_store);
    const bool nutritionRead = workoutsRead && m_nutrition.load(m_store);
    if (nutritionRead)
        m_sleep.load(m_store);
    // The lists after it were never read and stay empty; the next save writes all three, so
    // what they hold is set aside first.
    if (!workoutsRead)
        quarantineUnread(kNutritionKey);
    if (!nutritionRead)
        quarantineUnread(kSleepKey);
    // Stored newest first already, unless written by hand.
    sortNewestFirst(m_workouts);
    sortNewestFirst(m_nutrition);
    sortNewestFirst(m_sleep);
    notifyListeners();
}

void HealthService::quarantineUnread(const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (!m_store.contains(name))
        return;
    m_store.quarantine(name, QStringLiteral("not read: an earlier health list could not be read"));
    (void)m_store.setStringList(name, {}); // as the list stands in memory, once set aside
}

void HealthService::_saveData()
{
    std::vector<PendingWrite> writes;
    writes.push_back(m_workouts.write(m_store));
    writes.push_back(m_nutrition.write(m_store));
    writes.push_back(m_sleep.write(m_store));
    m_saves.track(std::move(writes), lcHealth, kSaveFailure);
}

void HealthService::saveAndNotify()
{
    _saveData();
    notifyListeners();
}

void HealthService::addWorkout(Workout workout)
{
    insertInPlace(m_workouts, std::move(workout));
    saveAndNotify();
}

void HealthService::addNutritionEntry(NutritionEntry entry)
{
    insertInPlace(m_nutrition, std::move(entry));
    saveAndNotify();
}

void HealthService::addSleepEntry(SleepEntry entry)
{
    insertInPlace(m_sleep, std::move(entry));
    saveAndNotify();
}

void HealthService::deleteWorkout(const QString &id)
{
    removeWithId(m_workouts, id);
    saveAndNotify();
}

void HealthService::deleteNutritionEntry(const QString &id)
{
    removeWithId(m_nutrition, id);
    saveAndNotify();
}

void HealthService::deleteSleepEntry(const QString &id)
{
    removeWithId(m_sleep, id);
    saveAndNotify();
}

} // namespace vovedi
