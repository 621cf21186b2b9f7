/*
 * Holds the check-in form and turns it into mood entries. The setters clamp or validate each field
 * and emit formChanged. save builds a MoodEntry, awaits the mood service, records the entry in the
 * activity feed, then reports the outcome and empties the form. Deleting takes two steps:
 * requestDelete asks the screen to confirm through deleteRequested, and confirmDelete awaits the
 * service's delete. Only the mood service is watched; the activity service and the clock are used
 * but not bound. recentEntries is rebuilt from the service on every read.
 */
#include "screens/mood/mood_tracking_screen_state.h"

#include "core/alive_guard.h"

#include <QLocale>
#include <QVariantMap>

namespace vovedi {

MoodTrackingScreenState::MoodTrackingScreenState(QObject *parent) : ScreenState(parent)
{
}

void MoodTrackingScreenState::setMood(MoodService *mood)
{
    // Binding goes through the base's serviceChanged, which emits viewChanged, so recentEntries is
    // read again.
    if (bindService(m_mood, mood))
        Q_EMIT servicesChanged();
}

void MoodTrackingScreenState::setActivity(ActivityService *activity)
{
    // Recorded into, not shown: not watched.
    if (m_activity == activity)
        return;
    m_activity = activity;
    Q_EMIT servicesChanged();
}

void MoodTrackingScreenState::setClock(ScreenClock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    Q_EMIT servicesChanged();
}

void MoodTrackingScreenState::setSelectedScore(int score)
{
    // Out-of-range scores are pulled to the ends before the equality check, so 0 becomes 1 and 12
    // becomes 10, and repeating such a write emits nothing.
    score = std::clamp(score, 1, 10);
    if (m_score == score)
        return;
    m_score = score;
    Q_EMIT formChanged();
}

void MoodTrackingScreenState::setSelectedActivity(const QString &activity)
{
    // A value not in activityOptions is stored as "", which means no activity.
    const QString chosen = activityOptions().contains(activity) ? activity : QString();
    if (m_selectedActivity == chosen)
        return;
    m_selectedActivity = chosen;
    Q_EMIT formChanged();
}

void MoodTrackingScreenState::setSelectedLocation(const QString &location)
{
    // The same rule as the activity: an unknown location means none.
    const QString chosen = locationOptions().contains(location) ? location : QString();
    if (m_selectedLocation == chosen)
        return;
    m_selectedLocation = chosen;
    Q_EMIT formChanged();
}

void MoodTrackingScreenState::setNotes(const QString &notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    Q_EMIT formChanged();
}

QStringList MoodTrackingScreenState::activityOptions()
{
    // The setters check against this list, so no other name can be selected. "Work" and "Other"
    // also appear among the locations, and the two lists are checked independently.
    return {QStringLiteral("Exercise"), QStringLiteral("Work"), QStringLiteral("Social"), QStringLiteral("Family"),
            QStringLiteral("Hobby"), QStringLiteral("Rest"), QStringLiteral("Other")};
}

QStringList MoodTrackingScreenState::locationOptions()
{
    return {QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Gym"), QStringLiteral("Outdoors"),
            QStringLiteral("Restaurant"), QStringLiteral("Other")};
}

QVariantList MoodTrackingScreenState::recentEntries() const
{
    QVariantList rows;
    if (!m_mood)
        return rows;
    const QLocale locale;
    // Asks for kRecentCount (5) entries. An entry without an id gets -1, which requestDelete
    // refuses.
    for (const MoodEntry &entry : m_mood->getRecentEntries(kRecentCount)) {
        const QDateTime when = entry.timestamp.toQDateTime();
        rows.push_back(QVariantMap {
                {QStringLiteral("id"), entry.id.value_or(-1)},
                {QStringLiteral("score"), entry.score},
                {QStringLiteral("face"), faceFor(entry.score)},
                {QStringLiteral("band"), bandFor(entry.score)},
                {QStringLiteral("notes"), entry.notes.value_or(QString())},
                {QStringLiteral("hasNotes"), entry.notes.has_value()},
                {QStringLiteral("time"), locale.toString(when, QStringLiteral("MMM dd, yyyy - HH:mm"))},
                {QStringLiteral("date"), locale.toString(when, QStringLiteral("MMM dd, yyyy"))},
        });
    }
    return rows;
}

QString MoodTrackingScreenState::faceFor(int score)
{
    return moodFace(score);
}

QString MoodTrackingScreenState::bandFor(int score)
{
    return moodBand(score);
}

QString MoodTrackingScreenState::feedLabelFor(int score)
{
    // Within the 1 to 10 range only a score of 1 takes this branch; every other score uses its
    // band name.
    return score < 2 ? QStringLiteral("Very Poor") : moodBand(score);
}

void MoodTrackingScreenState::toggleActivity(const QString &activity)
{
    // Passing the already selected value clears it; any other value still goes through the
    // setter's option check.
    setSelectedActivity(m_selectedActivity == activity ? QString() : activity);
}

void MoodTrackingScreenState::toggleLocation(const QString &location)
{
    setSelectedLocation(m_selectedLocation == location ? QString() : location);
}

void MoodTrackingScreenState::save()
{
    // While a save is in flight, or without a mood service, the call returns at once, so a second
    // tap does not store a second entry.
    if (m_saving || !m_mood)
        return;
    _save();
}

QCoro::Task<void> MoodTrackingScreenState::_save()
{
    MoodEntry entry;
    entry.score = m_score;
    // Empty notes stay unset, so the row's hasNotes is false; notes made only of spaces are kept
    // as typed.
    if (!m_notes.isEmpty())
        entry.notes = m_notes; // blanks are the user's to keep
    // The timestamp comes from the screen clock when one is set, so tests see their manual time.
    entry.timestamp = now();
    if (!m_selectedActivity.isEmpty())
        entry.activity = m_selectedActivity;
    if (!m_selectedLocation.isEmpty())
        entry.location = m_selectedLocation;

    // Set before the first await, so the save guard in save() is already active while the store
    // works.
    m_saving = true;
    Q_EMIT savingChanged();
    const AliveGuard alive(this);
    // The feed hears of a stored check-in even when the screen went away meanwhile.
    const QPointer<ActivityService> feed = m_activity;
    const std::optional<QString> failure = co_await m_mood->addMoodEntry(entry);
    if (!failure && feed)
        feed->recordMoodEntry(feedLabelFor(entry.score), faceFor(entry.score));
    // If this object was destroyed during the await, no member may be touched.
    if (!alive)
        co_return;
    m_saving = false;
    Q_EMIT savingChanged();
    // On failure the form keeps what was entered.
    if (failure) {
        showMessage(QStringLiteral("Could not save the mood entry: ") + *failure, MessageKind::Error);
        co_return;
    }
    showMessage(QStringLiteral("Mood entry saved!"));
    // The form is emptied only after a successful save.
    resetForm();
}

void MoodTrackingScreenState::requestDelete(qint64 id, const QString &date)
{
    // Rows without an id carry -1, so any negative id has nothing to address.
    if (id < 0) {
        showMessage(QStringLiteral("Cannot delete entry without ID"));
        return;
    }
    Q_EMIT deleteRequested(id, date);
}

void MoodTrackingScreenState::confirmDelete(qint64 id)
{
    if (m_mood)
        _delete(id);
}

QCoro::Task<void> MoodTrackingScreenState::_delete(qint64 id)
{
    const AliveGuard alive(this);
    // Only the message is handled here; recentEntries is read again when the watched service
    // notifies.
    const std::optional<QString> failure = co_await m_mood->deleteMoodEntry(id);
    if (!alive)
        co_return;
    if (failure)
        showMessage(QStringLiteral("Could not delete the mood entry: ") + *failure, MessageKind::Error);
    else
        showMessage(QStringLiteral("Mood entry deleted"));
}

void MoodTrackingScreenState::resetForm()
{
    // Back to score 5 with empty chips and notes; one formChanged covers every field.
    m_score = kDefaultScore;
    m_selectedActivity.clear();
    m_selectedLocation.clear();
    m_notes.clear();
    Q_EMIT formChanged();
}

LocalDateTime MoodTrackingScreenState::now() const
{
    return m_clock ? m_clock->clock().now() : LocalDateTime::fromQDateTime(QDateTime::currentDateTime());
}

} // namespace vovedi
