/*
 * Turns the mood and activity services into the dashboard's display strings and row maps. Each
 * getter reads its service again on every call and returns "0.0" or an empty list while that
 * service is unbound. The current time comes from the bound ScreenClock, or from the system clock
 * when none is bound. setClock is the only place the greeting is recomputed, and it then emits all
 * three signals.
 */
#include "screens/home/smart_hub_screen_state.h"

#include <QDateTime>
#include <QVariantMap>

namespace vovedi {

using namespace Qt::StringLiterals;

SmartHubScreenState::SmartHubScreenState(QObject *parent) : ScreenState(parent)
{
}

void SmartHubScreenState::setMood(MoodService *mood)
{
    // servicesChanged is emitted only when bindService reports that the binding actually changed.
    if (bindService(m_mood, mood))
        Q_EMIT servicesChanged();
}

void SmartHubScreenState::setActivity(ActivityService *activity)
{
    if (bindService(m_activity, activity))
        Q_EMIT servicesChanged();
}

void SmartHubScreenState::setClock(ScreenClock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    // The greeting is taken from the clock's hour at bind time, for example 14:05 gives hour 14
    // and "Good Afternoon". viewChanged follows because the average and the activity times also
    // depend on now().
    m_greeting = greetingFor(now().hour());
    Q_EMIT greetingChanged();
    Q_EMIT servicesChanged();
    Q_EMIT viewChanged();
}

QString SmartHubScreenState::greetingFor(int hour)
{
    // Any hour of 17 or more, including values above 23, falls through to "Good Evening".
    if (hour < 12)
        return u"Good Morning"_s;
    if (hour < 17)
        return u"Good Afternoon"_s;
    return u"Good Evening"_s;
}

LocalDateTime SmartHubScreenState::now() const
{
    // Without a clock the local system time is used, so the getters still work before a clock is
    // bound.
    return m_clock ? m_clock->clock().now() : LocalDateTime::fromQDateTime(QDateTime::currentDateTime());
}

QString SmartHubScreenState::weeklyAverageText() const
{
    // The week starts from the rolling week start of now(). A result of 6.46 is formatted as
    // "6.5".
    const double average = m_mood ? m_mood->getAverageMoodForWeek(MoodService::rollingWeekStart(now())) : 0.0;
    return QString::number(average, 'f', 1);
}

QStringList SmartHubScreenState::recentMoodFaces() const
{
    QStringList faces;
    if (m_mood)
        for (const MoodEntry &entry : m_mood->getRecentEntries(kRecentMoodCount))
            faces.push_back(moodFace(entry.score));
    return faces;
}

QVariantList SmartHubScreenState::rows(const QList<AppActivity> &activities) const
{
    // The time is read once, so every row's relative time is measured against the same moment.
    const LocalDateTime current = now();
    QVariantList rows;
    rows.reserve(activities.size());
    for (const AppActivity &activity : activities)
        rows.push_back(QVariantMap {{u"icon"_s, activityIcon(activity.type)}, {u"title"_s, activity.displayTitle()},
                {u"description"_s, activity.description}, {u"time"_s, activity.formattedTime(current)}});
    return rows;
}

QVariantList SmartHubScreenState::recentActivities() const
{
    return m_activity ? rows(m_activity->recentActivities()) : QVariantList();
}

QVariantList SmartHubScreenState::allActivities() const
{
    return m_activity ? rows(m_activity->activities()) : QVariantList();
}

} // namespace vovedi
