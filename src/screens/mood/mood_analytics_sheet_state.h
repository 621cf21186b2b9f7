#pragma once

// What the mood analytics sheet shows, computed anew whenever the mood service notifies (and
// when the sheet opens): the rolling week's average, the trend, the distribution over the
// bands, the top activities, and the check-ins of the last 30 days for the chart.

#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/mood/mood_service.h"

#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

namespace vovedi {

class MoodAnalyticsSheetState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::MoodService *mood READ mood WRITE setMood NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY servicesChanged)
    // "7.5/10".
    Q_PROPERTY(QString weeklyAverageText READ weeklyAverageText NOTIFY viewChanged)
    Q_PROPERTY(QString trend READ trend NOTIFY viewChanged)
    // Maps of label and count, in the service's order.
    Q_PROPERTY(QVariantList distribution READ distribution NOTIFY viewChanged)
    Q_PROPERTY(QVariantList topActivities READ topActivities NOTIFY viewChanged)
    // The last 30 days' check-ins, oldest first, each a point: x from 0 at the window's start
    // to 1 at now, y the score.
    Q_PROPERTY(QVariantList chartPoints READ chartPoints NOTIFY viewChanged)
    // The chart's day marks, each a map: x and label ("MMM d").
    Q_PROPERTY(QVariantList chartDays READ chartDays NOTIFY viewChanged)
    // One line that says what the chart shows, for screen readers.
    Q_PROPERTY(QString chartSummary READ chartSummary NOTIFY viewChanged)
public:
    static constexpr int kChartDays = 30;

    explicit MoodAnalyticsSheetState(QObject *parent = nullptr);

    [[nodiscard]] MoodService *mood() const { return m_mood; }
    void setMood(MoodService *mood);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    void setClock(ScreenClock *clock);

    [[nodiscard]] QString weeklyAverageText() const { return m_weeklyAverageText; }
    [[nodiscard]] QString trend() const { return m_trend; }
    [[nodiscard]] QVariantList distribution() const { return m_distribution; }
    [[nodiscard]] QVariantList topActivities() const { return m_topActivities; }
    [[nodiscard]] QVariantList chartPoints() const { return m_chartPoints; }
    [[nodiscard]] QVariantList chartDays() const { return m_chartDays; }
    [[nodiscard]] QString chartSummary() const { return m_chartSummary; }

    // Computes everything again at the current time (the sheet opening).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void servicesChanged();

protected:
    void serviceChanged() override;

private:
    void recompute();
    void computeChart(LocalDateTime now);
    [[nodiscard]] LocalDateTime now() const;

    QPointer<MoodService> m_mood;
    QPointer<ScreenClock> m_clock;
    QString m_weeklyAverageText = QStringLiteral("0.0/10");
    QString m_trend = QStringLiteral("Insufficient data");
    QVariantList m_distribution;
    QVariantList m_topActivities;
    QVariantList m_chartPoints;
    QVariantList m_chartDays;
    QString m_chartSummary;
};

} // namespace vovedi
