/*
 * Holds the meditation catalogue and one session timer driven by the injected Clock. Starting
 * copies the session with the clock's time, sets its length, and starts a one-second periodic
 * timer whose ticks advance the position up to that length. At the end, the current copy is copied
 * again with the clock's time and a true flag, added to the history and saved to the preference
 * store. Pause, stop and dispose drop the timer, resume makes a new one, and each change notifies
 * listeners. Every public operation finishes without suspending and logs an exception rather than
 * throwing it.
 */
#include "services/meditation/meditation_service.h"

#include "core/logging.h"
#include "core/preference_store.h"

#include <exception>

namespace vovedi {
namespace {

using namespace std::chrono_literals;

MeditationSession entry(const char *title, const char *description, int minutes, const char *category)
{
    // Fields not set here keep MeditationSession's defaults.
    MeditationSession session;
    session.title = QString::fromUtf8(title);
    session.description = QString::fromUtf8(description);
    session.durationMinutes = minutes;
    session.category = QString::fromUtf8(category);
    return session;
}

void logFailure(const char *prefix, const std::exception &error)
{
    // Prefix and exception text go out as one unquoted warning under lcMeditation.
    qCWarning(lcMeditation).noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(error.what());
}

} // namespace

MeditationService::MeditationService(PreferenceStore &store, Clock &clock, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_clock(clock),
      m_sessions(catalogue()),
      m_history({QString::fromLatin1(kHistoryKey), ListOrder::newestFirst, KeepOnFailure::recordsBefore,
              lcMeditation, QStringLiteral("Error loading meditation history: "),
              QStringLiteral("Error saving meditation history: ")})
{
    // The store answers from memory: the history is there before the first frame.
    m_history.load(m_store);
    // Listeners hear once, with the history already loaded.
    notifyListeners();
}

MeditationService::~MeditationService()
{
    // The timer's callback captures this, so dropping the timer here keeps ticks from reaching a
    // destroyed service.
    dispose();
}

QList<MeditationSession> MeditationService::catalogue()
{
    return {
            entry("Breathing Meditation", "A simple breathing exercise to calm your mind", 5, "breathing"),
            entry("Mindfulness Meditation", "Focus on the present moment", 10, "mindfulness"),
            entry("Sleep Meditation", "Relaxing meditation for better sleep", 15, "sleep"),
            entry("Stress Relief", "Release tension and find peace", 8, "stress_relief"),
            entry("Quick Calm", "A 3-minute meditation for instant calm", 3, "quick"),
            entry("Deep Relaxation", "A longer session for deep relaxation", 20, "relaxation"),
    };
}

QStringList MeditationService::getCategories() const
{
    // Keeps only the first appearance of each category. The six built-in sessions all have
    // different categories, so all six come back in catalogue order.
    QStringList categories;
    for (const MeditationSession &session : m_sessions)
        if (!categories.contains(session.category))
            categories.push_back(session.category);
    return categories;
}

QList<MeditationSession> MeditationService::getSessionsByCategory(const QString &category) const
{
    // Matching is exact and case-sensitive; an unknown category gives an empty list.
    QList<MeditationSession> matching;
    for (const MeditationSession &session : m_sessions)
        if (session.category == category)
            matching.push_back(session);
    return matching;
}

QCoro::Task<void> MeditationService::startSession(MeditationSession session)
{
    try {
        // The old timer is dropped before the new state is set, so a tick from an earlier run
        // cannot act on the new one.
        m_timer.reset();
        m_currentSession = session.copyWith(m_clock.now());
        // A 5-minute session gives 300000 ms, which _tick compares as 300 whole seconds.
        m_totalDuration = std::chrono::minutes(session.durationMinutes);
        m_position = 0ms;
        m_isPlaying = true;
        _startTimer();
        notifyListeners();
    } catch (const std::exception &error) {
        logFailure("Error starting meditation session: ", error);
    }
    co_return;
}

QCoro::Task<void> MeditationService::pauseSession()
{
    try {
        // The position is kept, so a later resume goes on counting from it.
        m_isPlaying = false;
        m_timer.reset();
        notifyListeners();
    } catch (const std::exception &error) {
        logFailure("Error pausing meditation session: ", error);
    }
    co_return;
}

QCoro::Task<void> MeditationService::resumeSession()
{
    try {
        m_isPlaying = true;
        _startTimer();
        notifyListeners();
    } catch (const std::exception &error) {
        logFailure("Error resuming meditation session: ", error);
    }
    co_return;
}

QCoro::Task<void> MeditationService::stopSession()
{
    try {
        // The total length is left as it was; only the timer, the playing flag, the position and
        // the current session are cleared.
        m_timer.reset();
        m_isPlaying = false;
        m_position = 0ms;
        m_currentSession.reset();
        notifyListeners();
    } catch (const std::exception &error) {
        logFailure("Error stopping meditation session: ", error);
    }
    co_return;
}

QCoro::Task<void> MeditationService::seekTo(std::chrono::milliseconds position)
{
    try {
        // The next tick truncates this to whole seconds and adds one, so 2500 ms becomes 3000 ms.
        m_position = position;
        notifyListeners();
    } catch (const std::exception &error) {
        logFailure("Error seeking in meditation session: ", error);
    }
    co_return;
}

void MeditationService::dispose()
{
    m_timer.reset();
}

void MeditationService::_startTimer()
{
    // One timer at a time: a resume while counting replaces the running timer.
    m_timer = m_clock.startPeriodic(1s, [this] { _tick(); });
}

void MeditationService::_tick()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_position);
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(m_totalDuration);
    // Compared in whole seconds. With a seek to 2500 ms and a 3 s total, the next tick moves to 3
    // s and the one after completes the run.
    if (seconds < total) {
        m_position = seconds + 1s;
        notifyListeners();
        return;
    }
    _complete();
}

void MeditationService::_complete()
{
    // Dropping the timer first keeps any further tick from completing the same run again.
    m_timer.reset();
    m_isPlaying = false;
    // Only a run that still has a current session is recorded. The updated copy stays current, so
    // it remains visible after the timer ends.
    if (m_currentSession) {
        m_currentSession = m_currentSession->copyWith(std::nullopt, m_clock.now(), true);
        m_history.add(*m_currentSession);
        // The save is started here and not awaited; settled() is how a caller waits for it.
        m_history.save(m_store);
    }
    notifyListeners();
}

} // namespace vovedi
