/*
 * Builds the analytics sheet's view from the mood service. recompute clears every list, then fills
 * the weekly average text, the trend, the distribution and the top activities, and computeChart
 * adds the chart for the window that ends at the current time. refresh recomputes and emits
 * viewChanged. It runs when the clock changes and, through serviceChanged, whenever the bound mood
 * service notifies. The current time comes from the screen clock when one is set, else from the
 * system clock.
 */
#include "screens/mood/mood_analytics_sheet_state.h"

#include <QLocale>
#include <QPointF>
#include <QVariantMap>

#include <algorithm>

namespace vovedi {
namespace {

// Wraps a label and a count into the map shape that QML reads for the distribution and
// top-activity rows.
QVariantMap labelled(const QString &label, int count)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("count"), count}};
}

} // namespace

MoodAnalyticsSheetState::MoodAnalyticsSheetState(QObject *parent) : ScreenState(parent)
{
}

void MoodAnalyticsSheetState::setMood(MoodService *mood)
{
    // bindService already calls serviceChanged, which refreshes here, so only the services signal
    // is left to emit.
    if (bindService(m_mood, mood))
        Q_EMIT servicesChanged();
}

void MoodAnalyticsSheetState::setClock(ScreenClock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    Q_EMIT servicesChanged();
    // The clock is not a watched service, so this setter refreshes by itself; the chart window's
    // end depends on the clock.
    refresh();
}

void MoodAnalyticsSheetState::refresh()
{
    recompute();
    Q_EMIT viewChanged();
}

void MoodAnalyticsSheetState::serviceChanged()
{
    refresh();
}

void MoodAnalyticsSheetState::recompute()
{
    m_distribution.clear();
    m_topActivities.clear();
    m_chartPoints.clear();
    m_chartDays.clear();
    m_chartSummary.clear();
    // Without a mood service the texts fall back to the values the fields start with, and the
    // lists and the summary stay empty.
    if (!m_mood) {
        m_weeklyAverageText = QStringLiteral("0.0/10");
        m_trend = QStringLiteral("Insufficient data");
        return;
    }
    const LocalDateTime current = now();
    const double average = m_mood->getAverageMoodForWeek(MoodService::rollingWeekStart(current));
    // One decimal is kept, so an average of 7.46 becomes "7.5/10".
    m_weeklyAverageText = QString::number(average, 'f', 1) + QStringLiteral("/10");
    m_trend = m_mood->getMoodTrend();
    for (const auto &[band, count] : m_mood->getMoodDistribution())
        m_distribution.push_back(labelled(band, count));
    for (const auto &[activity, count] : m_mood->getTopActivities())
        m_topActivities.push_back(labelled(activity, count));
    computeChart(current);
}

void MoodAnalyticsSheetState::computeChart(LocalDateTime current)
{
    // 30 days × 24 = 720 hours; the window is the interval from start (exclusive) to current
    // (inclusive).
    constexpr std::chrono::hours kSpan {kChartDays * 24};
    const LocalDateTime start = current - kSpan;
    const auto &entries = m_mood->entries(); // newest first
    // Entries come newest first, so those newer than start form a prefix and end is the first
    // entry at or before start. Both partition_point calls rely on this descending order.
    const auto end = std::partition_point(
            entries.cbegin(), entries.cend(), [&](const MoodEntry &e) { return e.timestamp > start; });
    const auto firstInWindow = std::partition_point(
            entries.cbegin(), end, [&](const MoodEntry &e) { return e.timestamp > current; });
    // With no entry in the window, the points, day marks and summary all stay empty.
    if (firstInWindow == end)
        return;

    // The window's length in microseconds, 720 × 3600 × 1e6. With the offset counted in the same
    // unit, an entry 360 hours after start gets x = 0.5.
    const double span = static_cast<double>(kSpan.count()) * 3600.0 * 1e6;
    // These start inverted, so the first score sets both.
    int lowest = 10;
    int highest = 1;
    // Walks back from end to firstInWindow so that the points come out oldest first.
    for (auto it = end; it != firstInWindow;) {
        --it; // oldest first
        const double x = static_cast<double>((it->timestamp - start).count()) / span;
        m_chartPoints.push_back(QPointF(x, it->score));
        lowest = std::min(lowest, it->score);
        highest = std::max(highest, it->score);
    }

    const QLocale locale;
    const QString dayPattern = QStringLiteral("MMM d");
    // There are three marks: the window's start (x 0), 15 days back (x 1 − 15/30 = 0.5) and today
    // (x 1).
    for (int daysBack : {kChartDays, kChartDays / 2, 0}) {
        const LocalDateTime mark = current - std::chrono::hours(24 * daysBack);
        m_chartDays.push_back(QVariantMap {{QStringLiteral("x"), 1.0 - double(daysBack) / kChartDays},
                {QStringLiteral("label"), locale.toString(mark.date(), dayPattern)}});
    }

    const qsizetype count = m_chartPoints.size();
    // The latest score is firstInWindow's. For example, check-ins scoring 4, 7, 6 (oldest first)
    // give "3 check-ins, scores from 4 to 7, latest 6/10".
    m_chartSummary = QStringLiteral("Mood over the last %1 days: %2 %3, scores from %4 to %5, latest %6/10.")
                             .arg(kChartDays)
                             .arg(count)
                             .arg(count == 1 ? QStringLiteral("check-in") : QStringLiteral("check-ins"))
                             .arg(lowest)
                             .arg(highest)
                             .arg(firstInWindow->score);
}

LocalDateTime MoodAnalyticsSheetState::now() const
{
    return m_clock ? m_clock->clock().now() : LocalDateTime::fromQDateTime(QDateTime::currentDateTime());
}

} // namespace vovedi
