#pragma once

// The health screen's state: its three lists as the cards show them, the headline figure of
// each page, and what the add and delete dialogs hand over.
//
// The figures say what their labels say: "This Week" counts the workouts of the last seven
// days (a rolling week, as the mood average), "Today's Calories" adds the meals of the
// current local day, "Last Night" is the newest night. They are worked out again on every
// change of the service and on refresh().
//
// The add dialogs validate nothing: a number that does not parse takes its default, so "Add"
// always adds. Each add, once done, is recorded in the activity feed (when one is bound);
// deletes record nothing.

#include "core/local_date_time.h"
#include "models/health_records.h"
#include "screens/health/health_rows_model.h"
#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/activity/activity_service.h"
#include "services/health/health_service.h"

#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace vovedi {

class HealthFitnessScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::HealthService *health READ health WRITE setHealth NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ActivityService *activity READ activity WRITE setActivity NOTIFY servicesChanged)
    Q_PROPERTY(QAbstractListModel *workouts READ workouts CONSTANT)
    Q_PROPERTY(QAbstractListModel *nutrition READ nutrition CONSTANT)
    Q_PROPERTY(QAbstractListModel *sleep READ sleep CONSTANT)
    // "3 Workouts", "500 kcal", "7 hours" or "No data".
    Q_PROPERTY(QString workoutFigure READ workoutFigure NOTIFY viewChanged)
    Q_PROPERTY(QString caloriesFigure READ caloriesFigure NOTIFY viewChanged)
    Q_PROPERTY(QString sleepFigure READ sleepFigure NOTIFY viewChanged)
public:
    // What a sleep dialog records when its hours do not parse.
    static constexpr int kDefaultSleepHours = 8;
    static constexpr int kDefaultSleepQuality = 5;

    explicit HealthFitnessScreenState(QObject *parent = nullptr);

    [[nodiscard]] HealthService *health() const { return m_health; }
    void setHealth(HealthService *health);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    void setClock(ScreenClock *clock);
    [[nodiscard]] ActivityService *activity() const { return m_activity; }
    void setActivity(ActivityService *activity);
    [[nodiscard]] QAbstractListModel *workouts() { return &m_workouts; }
    [[nodiscard]] QAbstractListModel *nutrition() { return &m_nutrition; }
    [[nodiscard]] QAbstractListModel *sleep() { return &m_sleep; }
    [[nodiscard]] QString workoutFigure() const { return m_workoutFigure; }
    [[nodiscard]] QString caloriesFigure() const { return m_caloriesFigure; }
    [[nodiscard]] QString sleepFigure() const { return m_sleepFigure; }

    // The add dialogs' "Add", with the fields as typed.
    Q_INVOKABLE void addWorkout(const QString &name, const QString &minutes, const QString &calories);
    Q_INVOKABLE void addNutritionEntry(const QString &name, const QString &calories);
    Q_INVOKABLE void addSleepEntry(const QString &hours, const QString &quality);
    // The delete dialogs' "Delete": the entry goes and the message bar says so.
    Q_INVOKABLE void deleteWorkout(const QString &id);
    Q_INVOKABLE void deleteNutritionEntry(const QString &id);
    Q_INVOKABLE void deleteSleepEntry(const QString &id);
    // Works the figures out again for the time it is now (the screen shown again).
    Q_INVOKABLE void refresh();

    // The text as a whole number (blanks around it allowed), or `fallback`.
    [[nodiscard]] static int wholeNumberOr(const QString &text, int fallback);
    // The whole hours of sleep a text gives, ending `now`: the real number truncated, or 8
    // when it does not parse, is not finite, is negative, or reaches back beyond the dates a
    // record can hold.
    [[nodiscard]] static int sleepHours(const QString &text, LocalDateTime now);
    // Workouts dated after now minus seven days.
    [[nodiscard]] static int workoutsThisWeek(const QList<Workout> &workouts, LocalDateTime now);
    // Calories of the meals dated on now's local day.
    [[nodiscard]] static qint64 caloriesToday(const QList<NutritionEntry> &entries, LocalDateTime now);

Q_SIGNALS:
    void servicesChanged();

protected:
    void serviceChanged() override;

private:
    [[nodiscard]] LocalDateTime now() const;
    [[nodiscard]] QString newId() const;
    void readRows();
    void readFigures();

    QPointer<HealthService> m_health;
    QPointer<ScreenClock> m_clock;
    QPointer<ActivityService> m_activity;
    HealthRowsModel m_workouts;
    HealthRowsModel m_nutrition;
    HealthRowsModel m_sleep;
    QString m_workoutFigure;
    QString m_caloriesFigure;
    QString m_sleepFigure;
};

} // namespace vovedi
