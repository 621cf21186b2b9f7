#pragma once

// The mood screen's own state: the check-in form (score, activity, location, note), the five
// newest check-ins, and the save and delete of a check-in. The save waits for the store: only
// then does it record the check-in in the activity feed, say "Mood entry saved!" and empty the
// form; a failed save says why, on red, and keeps what the user entered.

#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/activity/activity_service.h"
#include "services/mood/mood_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>

namespace vovedi {

class MoodTrackingScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::MoodService *mood READ mood WRITE setMood NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ActivityService *activity READ activity WRITE setActivity NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY servicesChanged)
    Q_PROPERTY(int selectedScore READ selectedScore WRITE setSelectedScore NOTIFY formChanged)
    // One of activityOptions, or "" for none.
    Q_PROPERTY(QString selectedActivity READ selectedActivity WRITE setSelectedActivity NOTIFY formChanged)
    // One of locationOptions, or "" for none.
    Q_PROPERTY(QString selectedLocation READ selectedLocation WRITE setSelectedLocation NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QStringList activityOptions READ activityOptions CONSTANT)
    Q_PROPERTY(QStringList locationOptions READ locationOptions CONSTANT)
    // The five newest check-ins, newest first, each a map: id (-1 when it has none), score,
    // face, band, notes, hasNotes, time ("MMM dd, yyyy - HH:mm"), date ("MMM dd, yyyy").
    Q_PROPERTY(QVariantList recentEntries READ recentEntries NOTIFY viewChanged)
    // A save is being written: the save button waits.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    static constexpr int kDefaultScore = 5;
    static constexpr qsizetype kRecentCount = 5;

    explicit MoodTrackingScreenState(QObject *parent = nullptr);

    [[nodiscard]] MoodService *mood() const { return m_mood; }
    void setMood(MoodService *mood);
    [[nodiscard]] ActivityService *activity() const { return m_activity; }
    void setActivity(ActivityService *activity);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    void setClock(ScreenClock *clock);

    [[nodiscard]] int selectedScore() const { return m_score; }
    void setSelectedScore(int score);
    [[nodiscard]] QString selectedActivity() const { return m_selectedActivity; }
    void setSelectedActivity(const QString &activity);
    [[nodiscard]] QString selectedLocation() const { return m_selectedLocation; }
    void setSelectedLocation(const QString &location);
    [[nodiscard]] QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    [[nodiscard]] static QStringList activityOptions();
    [[nodiscard]] static QStringList locationOptions();
    [[nodiscard]] QVariantList recentEntries() const;
    [[nodiscard]] bool saving() const { return m_saving; }

    // The face of a score: 😊 (8 to 10), 🙂 (6, 7), 😐 (4, 5), 😔 (2, 3), 😢 (1).
    Q_INVOKABLE static QString faceFor(int score);
    // The band name shown on the screen ("Terrible" for 1).
    Q_INVOKABLE static QString bandFor(int score);
    // The label the activity feed gets: the band, but "Very Poor" for a score of 1.
    Q_INVOKABLE static QString feedLabelFor(int score);

    // Selecting the chip already selected clears it.
    Q_INVOKABLE void toggleActivity(const QString &activity);
    Q_INVOKABLE void toggleLocation(const QString &location);
    // "Save Mood Entry".
    Q_INVOKABLE void save();
    // The bin of a recent check-in: deleteRequested() for the dialog, or a message when the
    // entry has no id.
    Q_INVOKABLE void requestDelete(qint64 id, const QString &date);
    // The delete dialog's "Delete".
    Q_INVOKABLE void confirmDelete(qint64 id);

Q_SIGNALS:
    void servicesChanged();
    void formChanged();
    void savingChanged();
    // Ask whether to delete the check-in with this id, made on `date` ("MMM dd, yyyy").
    void deleteRequested(qint64 id, const QString &date);

private:
    QCoro::Task<void> _save();
    QCoro::Task<void> _delete(qint64 id);
    void resetForm();
    [[nodiscard]] LocalDateTime now() const;

    QPointer<MoodService> m_mood;
    QPointer<ActivityService> m_activity;
    QPointer<ScreenClock> m_clock;
    int m_score = kDefaultScore;
    QString m_selectedActivity;
    QString m_selectedLocation;
    QString m_notes;
    bool m_saving = false;
};

} // namespace vovedi
