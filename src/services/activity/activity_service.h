#pragma once

// The recent-activity feed: what the user did lately, newest first, at most 50 entries, which
// the dashboard shows. Beside it, every recorded activity goes into the persisted activity log,
// from which the service keeps, for the rewards, the number of activities of each type and the
// set of local days with activity: read once at start (off the UI thread) and kept up to date
// with each recording, never recounted from the log. After a restart the feed starts with the
// newest 50 of the log.
//
// Recording notifies listeners first and runs the recorded-activity callback second, both
// before the call returns; the log's write is started and not waited for.

#include "core/clock.h"
#include "core/observable.h"
#include "core/wait_list.h"
#include "models/app_activity.h"
#include "services/activity/activity_log.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vovedi {

class PreferenceStore;

class ActivityService : public Observable {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxActivities = 50;
    static constexpr qsizetype kRecentCount = 5;

    // Starts reading the activity log without waiting for it.
    ActivityService(PreferenceStore &store, Clock &clock, QObject *parent = nullptr);
    ~ActivityService() override;

    // Makes an activity stamped now, puts it at the front of the feed (dropping the oldest
    // beyond 50), appends it to the log, notifies, then runs the recorded-activity callback.
    void recordActivity(const QString &type, const QString &title, const QString &description,
            std::optional<int> duration = std::nullopt);
    // "meditation", the session's title, "Meditation session", its minutes.
    Q_INVOKABLE void recordMeditation(const QString &title, int durationMinutes);
    // "mood", "Mood Check-in", the face, a blank and the label ("🙂 Good").
    Q_INVOKABLE void recordMoodEntry(const QString &moodLabel, const QString &moodEmoji);
    // "voice", "Voice Memo", the memo's title.
    Q_INVOKABLE void recordVoiceMemo(const QString &memoTitle);

    // The feed, newest first, at most 50.
    [[nodiscard]] const QList<AppActivity> &activities() const { return m_activities; }
    // A new list of the first 5 of the feed (fewer when it holds fewer).
    [[nodiscard]] QList<AppActivity> recentActivities() const;
    // Entries of the feed whose type equals `type` exactly.
    [[nodiscard]] Q_INVOKABLE int getActivityCount(const QString &type) const;
    [[nodiscard]] Q_INVOKABLE QString getActivityIcon(const QString &type) const { return activityIcon(type); }

    // Run after every recording, after the listeners were notified; may be set at any time,
    // an empty function clears it.
    void setOnActivityRecorded(std::function<void()> callback) { m_onActivityRecorded = std::move(callback); }

    // Every activity of the type (exact text) ever recorded: the whole log, not just the feed.
    // Complete once the log is loaded (isLogLoaded()); until then it counts what was recorded
    // since the start.
    [[nodiscard]] qint64 countOf(const QString &type) const { return m_counts.value(type); }
    // The local calendar days with at least one activity in the log, newest first.
    [[nodiscard]] QList<QDate> activeDays() const;
    [[nodiscard]] bool isActiveDay(QDate day) const { return m_activeDays.contains(day); }
    [[nodiscard]] bool isLogLoaded() const { return m_logLoaded; }
    // Resumes once the log has been read (at once when it already has).
    QCoro::Task<void> whenLogLoaded();
    // Resumes once every log write started so far has ended; false when one failed.
    QCoro::Task<bool> settled() const { return m_log.settled(); }

    [[nodiscard]] Clock &clock() const { return m_clock; }

Q_SIGNALS:
    // The log has been read: counts, days and the feed now include what it held (changed()
    // came just before).
    void logLoaded();

private:
    QCoro::Task<void> _loadLog();
    void _mergeLog(ActivityLog::Summary summary);

    Clock &m_clock;
    ActivityLog m_log;
    QList<AppActivity> m_activities;
    QHash<QString, qint64> m_counts;
    QSet<QDate> m_activeDays;
    std::function<void()> m_onActivityRecorded;
    bool m_logLoaded = false;
    bool m_closing = false;
    WaitList m_loadWaiters;
};

} // namespace vovedi
