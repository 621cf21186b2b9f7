#pragma once

// The dashboard's view of the mood service and the activity feed: the greeting chosen when the
// dashboard is built, the week's mood average and the newest faces, the five newest activities
// and, for the history sheet, the whole feed. It keeps nothing of its own; every figure is
// read again whenever one of the two services changes.

#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/activity/activity_service.h"
#include "services/mood/mood_service.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>

namespace vovedi {

class SmartHubScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::MoodService *mood READ mood WRITE setMood NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ActivityService *activity READ activity WRITE setActivity NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY servicesChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
    // The average score of the rolling week with one decimal: "6.5", "0.0" without check-ins.
    Q_PROPERTY(QString weeklyAverageText READ weeklyAverageText NOTIFY viewChanged)
    // One face per check-in of the newest three, newest first.
    Q_PROPERTY(QStringList recentMoodFaces READ recentMoodFaces NOTIFY viewChanged)
    // Activity rows, each a map: icon, title, description, time ("5m ago").
    Q_PROPERTY(QVariantList recentActivities READ recentActivities NOTIFY viewChanged)
    Q_PROPERTY(QVariantList allActivities READ allActivities NOTIFY viewChanged)
public:
    static constexpr qsizetype kRecentMoodCount = 3;

    explicit SmartHubScreenState(QObject *parent = nullptr);

    [[nodiscard]] MoodService *mood() const { return m_mood; }
    void setMood(MoodService *mood);
    [[nodiscard]] ActivityService *activity() const { return m_activity; }
    void setActivity(ActivityService *activity);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    // The greeting is chosen here, once: the dashboard does not refresh it as hours pass.
    void setClock(ScreenClock *clock);

    [[nodiscard]] QString greeting() const { return m_greeting; }
    [[nodiscard]] QString weeklyAverageText() const;
    [[nodiscard]] QStringList recentMoodFaces() const;
    [[nodiscard]] QVariantList recentActivities() const;
    [[nodiscard]] QVariantList allActivities() const;

    // "Good Morning" for hours 0 to 11, "Good Afternoon" 12 to 16, "Good Evening" 17 to 23.
    [[nodiscard]] static QString greetingFor(int hour);

Q_SIGNALS:
    void servicesChanged();
    void greetingChanged();

private:
    [[nodiscard]] LocalDateTime now() const;
    [[nodiscard]] QVariantList rows(const QList<AppActivity> &activities) const;

    QPointer<MoodService> m_mood;
    QPointer<ActivityService> m_activity;
    QPointer<ScreenClock> m_clock;
    QString m_greeting = greetingFor(0);
};

} // namespace vovedi
