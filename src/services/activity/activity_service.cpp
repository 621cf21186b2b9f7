/*
 * Keeps the in-memory activity feed, the per-type counts and the set of active days, and
 * reconciles them with the persisted log once a background read finishes. The constructor passes
 * the log's stored segments to a pool thread through QtConcurrent, and m_loading delivers the
 * resulting summary back through the event loop to _mergeLog. Recordings made before then update
 * counts, days and feed at once, so _mergeLog adds the log's totals on top of them. Callers of
 * whenLogLoaded wait on m_loadWaiters, which is woken both by _mergeLog and by the destructor.
 */
#include "services/activity/activity_service.h"

#include "core/alive_guard.h"
#include "core/logging.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vovedi {

ActivityService::ActivityService(PreferenceStore &store, Clock &clock, QObject *parent)
    : Observable(parent), m_clock(clock), m_log(store)
{
    // The result arrives through the event loop, never inside this constructor.
    connect(&m_loading, &QFutureWatcher<ActivityLog::Summary>::finished, this,
            [this] { _mergeLog(m_loading.result()); });
    // takeStoredSegments runs here on the constructing thread, before the worker starts; only
    // summarize itself runs off it.
    m_loading.setFuture(QtConcurrent::run(&ActivityLog::summarize, m_log.takeStoredSegments(), kMaxActivities));
}

ActivityService::~ActivityService()
{
    // Set before waking the waiters so that each whenLogLoaded loop sees it and ends instead of
    // waiting again.
    m_closing = true;
    m_loadWaiters.notifyAll();
}

void ActivityService::recordActivity(
        const QString &type, const QString &title, const QString &description, std::optional<int> duration)
{
    AppActivity activity {type, title, description, duration, m_clock.now()};
    m_log.append(activity);
    // Counts and days grow here even before the log is loaded; _mergeLog later adds the log's
    // totals to these, so early recordings are kept.
    ++m_counts[activity.type];
    m_activeDays.insert(activity.timestamp.date());
    m_activities.prepend(std::move(activity));
    // Index 0 is the newest, so with 50 entries a new one makes 51 and the resize drops the last,
    // which is the oldest.
    if (m_activities.size() > kMaxActivities)
        m_activities.resize(kMaxActivities);
    notifyListeners();
    if (m_onActivityRecorded)
        m_onActivityRecorded();
}

void ActivityService::recordMeditation(const QString &title, int durationMinutes)
{
    recordActivity(QStringLiteral("meditation"), title, QStringLiteral("Meditation session"), durationMinutes);
}

void ActivityService::recordMoodEntry(const QString &moodLabel, const QString &moodEmoji)
{
    recordActivity(QStringLiteral("mood"), QStringLiteral("Mood Check-in"), moodEmoji + QLatin1Char(' ') + moodLabel);
}

void ActivityService::recordVoiceMemo(const QString &memoTitle)
{
    recordActivity(QStringLiteral("voice"), QStringLiteral("Voice Memo"), memoTitle);
}

QList<AppActivity> ActivityService::recentActivities() const
{
    // The min keeps the length within the list: with 3 entries all 3 are returned, with 20 the
    // first 5.
    return m_activities.first(std::min(kRecentCount, m_activities.size()));
}

int ActivityService::getActivityCount(const QString &type) const
{
    return static_cast<int>(std::count_if(m_activities.cbegin(), m_activities.cend(),
            [&type](const AppActivity &activity) { return activity.type == type; }));
}

QList<QDate> ActivityService::activeDays() const
{
    QList<QDate> days(m_activeDays.cbegin(), m_activeDays.cend());
    // A QSet has no order, so the days are sorted here, with std::greater putting the latest date
    // first.
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

QCoro::Task<void> ActivityService::whenLogLoaded()
{
    const AliveGuard alive(this);
    // Each wake re-tests all three conditions: the loop ends when the log is loaded, when the
    // service is closing, or when the guard reports false.
    while (alive && !m_logLoaded && !m_closing)
        co_await m_loadWaiters.wait();
}

void ActivityService::_mergeLog(ActivityLog::Summary summary)
{
    if (summary.unreadable > 0) {
        qCWarning(lcActivity).noquote() << QStringLiteral("Error loading activity log: ")
                        + QString::number(summary.unreadable)
                        + QStringLiteral(" entries could not be read and were kept aside");
        // Unreadable entries are only reported; the readable part of the damaged segments is
        // handed back to the log.
        m_log.setAsideUnreadable(summary.readableOfDamaged);
    }
    // What was recorded while the log was read is newer than all of it, and not in it.
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        summary.counts[it.key()] += it.value();
    // With 10 meditations in the log and 2 recorded since start, the merged count is 12.
    m_counts = std::move(summary.counts);
    m_activeDays.unite(summary.activeDays);
    // The log's entries go after the live ones because anything recorded during loading is newer;
    // 3 live plus 50 from the log makes 53, and the resize drops the log's 3 oldest.
    m_activities.append(summary.newest);
    if (m_activities.size() > kMaxActivities)
        m_activities.resize(kMaxActivities);
    // The flag is set before listeners, the signal and the waiters run, so each of them already
    // sees isLogLoaded() true.
    m_logLoaded = true;
    notifyListeners();
    Q_EMIT logLoaded();
    m_loadWaiters.notifyAll();
}

} // namespace vovedi
