// The meditation timer on a manual clock, its catalogue, and the history of completed runs.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "services/meditation/meditation_service.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace std::chrono_literals;

namespace {

// Store and service are held by pointer so a test can destroy and rebuild them over the same prefs
// file; the service is declared after the store and clock it is built from.
class MeditationFixture : public ::testing::Test {
protected:
    // Finds a catalogue session by title; an unknown title throws, so a mistyped name fails the
    // test instead of picking some other session.
    [[nodiscard]] const MeditationSession &session(const char *title) const
    {
        for (const MeditationSession &s : service->sessions())
            if (s.title == QString::fromUtf8(title))
                return s;
        throw std::logic_error("no such session");
    }
    void start(const char *title) { test::run(service->startSession(session(title))); }
    // Each second advanced is one timer tick and one second of position.
    void ticks(int count) { clock.advance(std::chrono::seconds(count)); }

    test::TempData data;
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs")));
    ManualClock clock;
    std::unique_ptr<MeditationService> service = std::make_unique<MeditationService>(*store, clock);
};

} // namespace

TEST_F(MeditationFixture, CatalogueAndCategories)
{
    const QStringList expectedCategories {QStringLiteral("breathing"), QStringLiteral("mindfulness"),
            QStringLiteral("sleep"), QStringLiteral("stress_relief"), QStringLiteral("quick"),
            QStringLiteral("relaxation")};
    EXPECT_EQ(service->getCategories(), expectedCategories);
    // Expected length in minutes of each catalogue session, in catalogue order.
    const QList<int> minutes {5, 10, 15, 8, 3, 20};
    ASSERT_EQ(service->sessions().size(), 6);
    for (qsizetype i = 0; i < 6; ++i) {
        const MeditationSession &s = service->sessions().at(i);
        EXPECT_EQ(s.durationMinutes, minutes.at(i));
        EXPECT_EQ(s.category, expectedCategories.at(i));
        EXPECT_TRUE(s.audioPath.isEmpty());
        // Catalogue sessions are templates: they carry no audio, no id and no record of a run.
        EXPECT_FALSE(s.isCompleted || s.startedAt || s.completedAt || s.id);
    }
    EXPECT_EQ(session("Stress Relief").description, QStringLiteral("Release tension and find peace"));

    const auto quick = service->getSessionsByCategory(QStringLiteral("quick"));
    ASSERT_EQ(quick.size(), 1);
    EXPECT_EQ(quick.first().title, QStringLiteral("Quick Calm"));
    // Category filtering is exact and case-sensitive, so "Quick" matches nothing.
    EXPECT_TRUE(service->getSessionsByCategory(QStringLiteral("Quick")).isEmpty());
    EXPECT_TRUE(service->getSessionsByCategory(QStringLiteral("yoga")).isEmpty());
}

TEST_F(MeditationFixture, ThreeMinutesShowFullLengthAfter180TicksAndCompleteOnThe181st)
{
    start("Quick Calm");
    EXPECT_EQ(service->currentSession()->startedAt, clock.now());
    EXPECT_EQ(service->totalDuration(), 3min);
    // 180 ticks bring a three-minute session to its full length but not yet to completion.
    ticks(180);
    EXPECT_EQ(service->position(), 180s);
    EXPECT_TRUE(service->isPlaying());
    EXPECT_FALSE(service->currentSession()->isCompleted);
    EXPECT_TRUE(service->history().isEmpty());

    // The 181st tick completes it: playing stops, the completion time is the clock's current time,
    // the timer is cancelled and the run joins the history.
    ticks(1);
    EXPECT_FALSE(service->isPlaying());
    EXPECT_EQ(service->position(), 180s); // stays at the full length
    ASSERT_TRUE(service->currentSession()->isCompleted);
    EXPECT_EQ(service->currentSession()->completedAt, clock.now());
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    ASSERT_EQ(service->history().size(), 1);
    EXPECT_EQ(service->history().first(), *service->currentSession());
    // Only the running copy carries the run.
    EXPECT_FALSE(session("Quick Calm").isCompleted || session("Quick Calm").startedAt);
}

TEST_F(MeditationFixture, ResumingACompletedSessionCompletesItAgainAsANewRun)
{
    start("Quick Calm");
    ticks(181);
    const LocalDateTime firstEnd = *service->currentSession()->completedAt;
    // With no timer pending, these 60 seconds move nothing.
    ticks(60);
    // Resuming at full length completes again on the next tick, adding a second run whose
    // completion is 61 s after the first.
    test::run(service->resumeSession());
    ticks(1);
    EXPECT_FALSE(service->isPlaying());
    EXPECT_GT(*service->currentSession()->completedAt, firstEnd);
    ASSERT_EQ(service->history().size(), 2);
    EXPECT_EQ(service->history().at(0).completedAt, service->currentSession()->completedAt); // newest first
    EXPECT_EQ(service->history().at(1).completedAt, firstEnd);
}

TEST_F(MeditationFixture, ASecondStartRestartsWithOneTimer)
{
    start("Deep Relaxation");
    ticks(100);
    start("Quick Calm");
    EXPECT_EQ(service->position(), 0s);
    EXPECT_EQ(service->totalDuration(), 3min);
    EXPECT_EQ(service->currentSession()->title, QStringLiteral("Quick Calm"));
    // Starting a second session replaces the first one's timer, leaving exactly one.
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    ticks(5);
    EXPECT_EQ(service->position(), 5s); // one tick a second, not two
}

TEST_F(MeditationFixture, PauseResumeStopAndSeek)
{
    start("Breathing Meditation");
    ticks(10);
    test::run(service->pauseSession());
    // Pausing cancels the timer, so 30 more seconds leave the position at 10 s.
    ticks(30);
    EXPECT_EQ(service->position(), 10s);
    EXPECT_FALSE(service->isPlaying());
    EXPECT_EQ(clock.pendingTimerCount(), 0);

    test::run(service->resumeSession());
    test::run(service->resumeSession()); // twice: still one timer
    ticks(5);
    EXPECT_EQ(service->position(), 15s);
    EXPECT_EQ(clock.pendingTimerCount(), 1);

    test::run(service->seekTo(-7s)); // unchecked: the screen keeps it in range
    EXPECT_EQ(service->position(), -7s);
    // 299 s plus one tick reaches 300 s, the five-minute length.
    test::run(service->seekTo(299s));
    ticks(1);
    EXPECT_EQ(service->position(), 300s);

    QSignalSpy changed(service.get(), &Observable::changed);
    test::run(service->stopSession());
    // Stopping emits changed exactly once.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(service->currentSession());
    EXPECT_EQ(service->position(), 0s);
    EXPECT_EQ(service->totalDuration(), 5min); // kept
    EXPECT_FALSE(service->isPlaying());
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    EXPECT_TRUE(service->history().isEmpty()); // stopped before its end: not a completed run
}

TEST_F(MeditationFixture, HistorySurvivesARestart)
{
    start("Quick Calm");
    ticks(181);
    start("Stress Relief");
    ticks(8 * 60 + 1);
    // Waits until the service reports itself settled before tearing down, so the history from the
    // two completions is in the store.
    ASSERT_TRUE(test::run(service->settled()));
    // The service goes before the store it was built on.
    service.reset();
    store.reset();

    store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs")));
    service = std::make_unique<MeditationService>(*store, clock);
    // A new store over the same file and a new service read both runs back, newest first.
    ASSERT_EQ(service->history().size(), 2);
    EXPECT_EQ(service->history().at(0).title, QStringLiteral("Stress Relief"));
    EXPECT_EQ(service->history().at(0).category, QStringLiteral("stress_relief"));
    EXPECT_EQ(service->history().at(1).title, QStringLiteral("Quick Calm"));
    EXPECT_TRUE(service->history().at(1).completedAt.has_value());
    EXPECT_FALSE(service->currentSession()); // the timer itself is not kept
}

TEST_F(MeditationFixture, UnreadableHistoryIsKeptAsideAndLogged)
{
    // The service is destroyed first, so the bad value is in place before a new service reads the
    // store.
    service.reset();
    // The history list holds a single entry that is not valid JSON.
    store->setStringList(QString::fromLatin1(MeditationService::kHistoryKey), {QStringLiteral("{not json")});
    store->flush();
    test::LogCapture log;
    service = std::make_unique<MeditationService>(*store, clock);
    EXPECT_TRUE(service->history().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading meditation history: "))) << log.dump();
    // The unreadable value is set aside by the store, which counts one quarantined value.
    EXPECT_EQ(store->quarantinedCount(), 1);
}

TEST(MeditationSession, StoredFormReadsBackAndCopyKeepsTheRest)
{
    // Catalogue index 3 is Stress Relief: eight minutes, category stress_relief.
    MeditationSession session = MeditationService::catalogue().at(3);
    const LocalDateTime started = *LocalDateTime::fromLocalFields(2026, 3, 7, 9, 5, 0, 0, 123);
    // copyWith sets the run's start, its completion and the completed flag, and keeps the
    // catalogue fields.
    const MeditationSession run = session.copyWith(started, started + 8min, true);
    EXPECT_EQ(run.title, session.title);
    EXPECT_EQ(run.category, QStringLiteral("stress_relief"));
    EXPECT_EQ(run.startedAt, started);
    EXPECT_TRUE(run.isCompleted);
    // Times are written as local ISO text with microseconds, so the 123 µs set above shows as
    // .000123; an absent id is written as null.
    const std::string text = run.toMap().dump();
    EXPECT_EQ(text,
            R"({"id":null,"title":"Stress Relief","description":"Release tension and find peace",)"
            R"("durationMinutes":8,"audioPath":"","startedAt":"2026-03-07T09:05:00.000123",)"
            R"("completedAt":"2026-03-07T09:13:00.000123","isCompleted":true,"category":"stress_relief"})");
    // Parsing the text back gives an equal session; a map with only a title throws
    // std::invalid_argument.
    EXPECT_EQ(MeditationSession::fromMap(nlohmann::ordered_json::parse(text)), run);
    EXPECT_THROW((void)MeditationSession::fromMap(nlohmann::ordered_json::parse(R"({"title":"x"})")),
            std::invalid_argument);
}
