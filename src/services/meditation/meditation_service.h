#pragma once

// The meditation catalogue and the one session timer: a running copy of the started session
// counts its seconds on the clock up to the session's length, with pause, resume, stop and a
// jump to any position. Every completed run (a re-completion too) is kept in the history,
// newest first, under "meditation_history"; the catalogue itself is built anew at every start.

#include "core/clock.h"
#include "core/observable.h"
#include "core/persisted_json_list.h"
#include "models/meditation_session.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QtQmlIntegration>

#include <chrono>
#include <memory>
#include <optional>

namespace vovedi {

class PreferenceStore;

class MeditationService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
public:
    static constexpr auto kHistoryKey = "meditation_history";

    MeditationService(PreferenceStore &store, Clock &clock, QObject *parent = nullptr);
    ~MeditationService() override;

    // The six built-in sessions, in their fixed order.
    [[nodiscard]] static QList<MeditationSession> catalogue();

    [[nodiscard]] const QList<MeditationSession> &sessions() const { return m_sessions; }
    [[nodiscard]] const std::optional<MeditationSession> &currentSession() const { return m_currentSession; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] std::chrono::milliseconds position() const { return m_position; }
    [[nodiscard]] std::chrono::milliseconds totalDuration() const { return m_totalDuration; }
    // Completed runs, newest first.
    [[nodiscard]] const QList<MeditationSession> &history() const { return m_history.items(); }

    // Distinct categories in the order of their first session.
    [[nodiscard]] QStringList getCategories() const;
    [[nodiscard]] QList<MeditationSession> getSessionsByCategory(const QString &category) const;

    QCoro::Task<void> startSession(MeditationSession session);
    QCoro::Task<void> pauseSession();
    QCoro::Task<void> resumeSession();
    QCoro::Task<void> stopSession();
    // No bounds are checked and the timer is left alone: the screen keeps the value in range.
    QCoro::Task<void> seekTo(std::chrono::milliseconds position);

    // Stops the timer; nothing ticks afterwards.
    void dispose();

    // Resumes once every history write started so far has ended; false when one failed.
    QCoro::Task<bool> settled() const { return m_history.settled(); }

private:
    void _startTimer();
    void _tick();
    void _complete();

    PreferenceStore &m_store;
    Clock &m_clock;
    QList<MeditationSession> m_sessions;
    std::optional<MeditationSession> m_currentSession;
    bool m_isPlaying = false;
    std::chrono::milliseconds m_position {0};
    std::chrono::milliseconds m_totalDuration {0};
    std::unique_ptr<Timer> m_timer;
    PersistedJsonList<MeditationSession> m_history;
};

} // namespace vovedi
