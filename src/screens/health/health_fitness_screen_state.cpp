/*
 * Builds the health screen's three lists and headline figures from the health service and turns
 * the dialogs' typed fields into records. Each change of the service runs serviceChanged, which
 * rebuilds the row models through the rowOf overloads and works out the figures again, while
 * refresh recomputes only the figures. Time comes from the bound ScreenClock if there is one, else
 * the system clock; the same time gives each new record its id and date. Each add goes to the
 * health service first and then, when an activity service is bound, to its feed.
 */
#include "screens/health/health_fitness_screen_state.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vovedi {
namespace {

// Ten thousand years of hours: more reaches back before any date a record can hold, and
// stays far from overflowing the microseconds of a time.
constexpr double kMostSleepHours = 24.0 * 366 * 10000;

QString dayText(LocalDateTime moment)
{
    return QLocale().toString(moment.toQDateTime(), QStringLiteral("MMM dd"));
}

HealthRow rowOf(const Workout &workout)
{
    // Example: 30 minutes and 250 calories give the subtitle "30 minutes • 250 calories"; the last
    // field repeats the name for the delete question.
    return {workout.id, workout.name,
            QString::number(workout.duration) + u" minutes \u2022 "_s + QString::number(workout.calories)
                    + u" calories"_s,
            dayText(workout.date), workout.name};
}

HealthRow rowOf(const NutritionEntry &entry)
{
    return {entry.id, entry.name, QString::number(entry.calories) + u" calories"_s, dayText(entry.date),
            entry.name};
}

HealthRow rowOf(const SleepEntry &entry)
{
    // A night has no name of its own, so its title carries the hours and the delete question gets
    // an empty name.
    return {entry.id, QString::number(entry.duration()) + u" hours of sleep"_s,
            u"Quality: "_s + QString::number(entry.quality) + u"/10"_s, dayText(entry.bedTime), QString()};
}

template<typename Record> QList<HealthRow> rowsOf(const QList<Record> &records)
{
    QList<HealthRow> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows.push_back(rowOf(record));
    return rows;
}

} // namespace

HealthFitnessScreenState::HealthFitnessScreenState(QObject *parent) : ScreenState(parent)
{
    // The figures hold "0 Workouts", "0 kcal" and "No data" before any service is bound.
    readFigures();
}

void HealthFitnessScreenState::setHealth(HealthService *health)
{
    if (bindService(m_health, health))
        Q_EMIT servicesChanged();
}

void HealthFitnessScreenState::setClock(ScreenClock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    Q_EMIT servicesChanged();
    // Another clock can mean another "now", so the figures are worked out again and the view told.
    refresh();
}

void HealthFitnessScreenState::setActivity(ActivityService *activity)
{
    if (m_activity == activity)
        return;
    m_activity = activity;
    // Nothing is recomputed: the activity service is used only by the adds.
    Q_EMIT servicesChanged();
}

void HealthFitnessScreenState::serviceChanged()
{
    // Rows and figures are brought up to date before handing on to the base class's handler.
    readRows();
    readFigures();
    ScreenState::serviceChanged();
}

void HealthFitnessScreenState::refresh()
{
    readFigures();
    Q_EMIT viewChanged();
}

void HealthFitnessScreenState::readRows()
{
    if (!m_health) {
        m_workouts.setRows({});
        m_nutrition.setRows({});
        m_sleep.setRows({});
        return;
    }
    m_workouts.setRows(rowsOf(m_health->workouts()));
    m_nutrition.setRows(rowsOf(m_health->nutritionEntries()));
    m_sleep.setRows(rowsOf(m_health->sleepEntries()));
}

void HealthFitnessScreenState::readFigures()
{
    const LocalDateTime moment = now();
    const int workouts = m_health ? workoutsThisWeek(m_health->workouts(), moment) : 0;
    const qint64 calories = m_health ? caloriesToday(m_health->nutritionEntries(), moment) : 0;
    m_workoutFigure = QString::number(workouts) + u" Workouts"_s;
    m_caloriesFigure = QString::number(calories) + u" kcal"_s;
    // The figure shows the duration of the first entry in the service's sleep list.
    if (m_health && !m_health->sleepEntries().isEmpty())
        m_sleepFigure = QString::number(m_health->sleepEntries().first().duration()) + u" hours"_s;
    else
        m_sleepFigure = QStringLiteral("No data");
}

LocalDateTime HealthFitnessScreenState::now() const
{
    return m_clock ? m_clock->clock().now() : LocalDateTime::fromQDateTime(QDateTime::currentDateTime());
}

QString HealthFitnessScreenState::newId() const
{
    // The id is the current time in milliseconds since the epoch, as text.
    return QString::number(now().millisecondsSinceEpoch());
}

void HealthFitnessScreenState::addWorkout(const QString &name, const QString &minutes, const QString &calories)
{
    if (!m_health)
        return;
    Workout workout;
    workout.id = newId();
    workout.name = name;
    workout.type = QStringLiteral("General");
    workout.duration = wholeNumberOr(minutes, 0);
    workout.calories = wholeNumberOr(calories, 0);
    workout.date = now();
    // The minutes are read before the workout is moved into the service, since the moved-from
    // object is not read afterwards.
    const int recordedMinutes = workout.duration;
    m_health->addWorkout(std::move(workout));
    if (m_activity)
        m_activity->recordActivity(u"workout"_s, u"Workout"_s, name, recordedMinutes);
}

void HealthFitnessScreenState::addNutritionEntry(const QString &name, const QString &calories)
{
    if (!m_health)
        return;
    NutritionEntry entry;
    entry.id = newId();
    entry.name = name;
    entry.calories = wholeNumberOr(calories, 0);
    entry.date = now();
    entry.mealType = QStringLiteral("snack");
    m_health->addNutritionEntry(std::move(entry));
    if (m_activity)
        m_activity->recordActivity(u"nutrition"_s, u"Meal"_s, name);
}

void HealthFitnessScreenState::addSleepEntry(const QString &hours, const QString &quality)
{
    if (!m_health)
        return;
    const LocalDateTime wake = now();
    SleepEntry entry;
    entry.id = newId();
    entry.wakeTime = wake;
    // The bed time is the wake time less whole hours: "7.9" at 07:00 gives 7 hours and a bed time
    // of 00:00.
    const int nightHours = sleepHours(hours, wake);
    entry.bedTime = wake - std::chrono::hours(nightHours);
    // Quality falls back to 5 when it does not parse; its range is not checked here.
    entry.quality = wholeNumberOr(quality, kDefaultSleepQuality);
    m_health->addSleepEntry(std::move(entry));
    if (m_activity)
        m_activity->recordActivity(u"sleep"_s, u"Sleep"_s, QString::number(nightHours) + u" hours"_s);
}

void HealthFitnessScreenState::deleteWorkout(const QString &id)
{
    if (!m_health)
        return;
    m_health->deleteWorkout(id);
    showMessage(QStringLiteral("Workout deleted"));
}

void HealthFitnessScreenState::deleteNutritionEntry(const QString &id)
{
    if (!m_health)
        return;
    m_health->deleteNutritionEntry(id);
    showMessage(QStringLiteral("Nutrition entry deleted"));
}

void HealthFitnessScreenState::deleteSleepEntry(const QString &id)
{
    if (!m_health)
        return;
    m_health->deleteSleepEntry(id);
    showMessage(QStringLiteral("Sleep entry deleted"));
}

int HealthFitnessScreenState::wholeNumberOr(const QString &text, int fallback)
{
    bool ok = false;
    // Example: "12" parses; "12.5", "abc" and "" do not and give the fallback.
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

int HealthFitnessScreenState::sleepHours(const QString &text, LocalDateTime now)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A night cannot be infinite, unknown or negative; nor can it begin before the dates
    // that a stored record can hold, or that record would make the whole list unreadable.
    if (!ok || !std::isfinite(value) || value < 0 || value > kMostSleepHours)
        return kDefaultSleepHours;
    const int hours = static_cast<int>(std::trunc(value));
    // Writing the bed time as ISO text and parsing it back checks that a stored record could hold
    // it; if not, 8 hours are used.
    if (!LocalDateTime::parseIso((now - std::chrono::hours(hours)).toIsoString()))
        return kDefaultSleepHours;
    return hours;
}

int HealthFitnessScreenState::workoutsThisWeek(const QList<Workout> &workouts, LocalDateTime now)
{
    // A rolling window of 168 hours: a workout dated exactly seven days ago is not counted, since
    // the test is strictly after.
    const LocalDateTime weekAgo = now - std::chrono::hours(7 * 24);
    return static_cast<int>(std::count_if(workouts.begin(), workouts.end(),
            [weekAgo](const Workout &workout) { return workout.date > weekAgo; }));
}

qint64 HealthFitnessScreenState::caloriesToday(const QList<NutritionEntry> &entries, LocalDateTime now)
{
    const QDate today = now.date();
    qint64 total = 0;
    for (const NutritionEntry &entry : entries) {
        // Local calendar dates are compared, so a meal at 23:30 yesterday is left out; the qint64
        // total leaves room for many entries.
        if (entry.date.date() == today)
            total += entry.calories;
    }
    return total;
}

} // namespace vovedi
