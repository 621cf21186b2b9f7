#pragma once

// What the meditation screen and its history sheet show of the meditation service: the
// catalogue by category, the now-playing panel and the completed runs. The screen keeps no
// state of its own; every property is read from the service when it notifies.

#include "screens/screen_state.h"
#include "services/activity/activity_service.h"
#include "services/meditation/meditation_service.h"

#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <chrono>

namespace vovedi {

class MeditationScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::MeditationService *meditation READ meditation WRITE setMeditation NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ActivityService *activity READ activity WRITE setActivity NOTIFY servicesChanged)
    // One entry per category: {heading, sessions: [{index, title, description, minutesText}]}.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY viewChanged)
    Q_PROPERTY(bool hasCurrentSession READ hasCurrentSession NOTIFY viewChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY viewChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY viewChanged)
    Q_PROPERTY(double progress READ progress NOTIFY viewChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY viewChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY viewChanged)
    // The completed runs, newest first: {title, detail, date}.
    Q_PROPERTY(QVariantList history READ history NOTIFY viewChanged)
public:
    explicit MeditationScreenState(QObject *parent = nullptr);

    [[nodiscard]] MeditationService *meditation() const { return m_meditation; }
    void setMeditation(MeditationService *meditation);
    [[nodiscard]] ActivityService *activity() const { return m_activity; }
    void setActivity(ActivityService *activity);

    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] bool hasCurrentSession() const;
    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QVariantList history() const;

    // "Start" on the card of the service's session at `index`.
    Q_INVOKABLE void start(int index);
    // Back 30 seconds, kept between zero and the session's length.
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void stop();

    // The key with its first letter in upper case ("stress_relief" gives "Stress_relief").
    [[nodiscard]] static QString heading(const QString &category);
    // Minutes within the hour and seconds, two digits each ("05:40"; hours are not shown).
    [[nodiscard]] static QString minutesAndSeconds(std::chrono::milliseconds time);
    // Month/day/year without leading zeros ("3/7/2026").
    [[nodiscard]] static QString shortDate(LocalDateTime moment);

Q_SIGNALS:
    void servicesChanged();

private:
    QPointer<MeditationService> m_meditation;
    QPointer<ActivityService> m_activity;
};

} // namespace vovedi
