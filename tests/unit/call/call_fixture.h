#pragma once

// A call service on a manual clock with a hand-driven recogniser, a recording voice and a
// scripted reply engine, over a fresh preference store.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "services/call/call_service.h"

#include "fake_speech.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "scripted_reply_engine.h"
#include "temp_data.h"

#include <gtest/gtest.h>

namespace vovedi::test {

using namespace std::chrono_literals;

class CallFixture : public ::testing::Test {
protected:
    CallFixture() { makeService(); }

    void makeService()
    {
        service.reset();
        auto voice = std::make_unique<FakeTextToSpeech>();
        tts = voice.get();
        replies = std::make_unique<ScriptedReplyEngine>();
        engine = replies.get();
        service = std::make_unique<CallService>(
                CallService::Dependencies {store, clock, random, recognizer, std::move(voice), *replies});
    }

    // Moves virtual time on millisecond by millisecond, letting finished store writes resume
    // their coroutines on the way, as the event loop would.
    void advance(std::chrono::milliseconds by)
    {
        for (auto done = 0ms; done < by; done += 1ms) {
            store.flush();
            clock.advance(1ms);
        }
        store.flush();
    }

    // The companion's turn for a text: 400 ms per blank-separated piece.
    static std::chrono::milliseconds speakingTime(const QString &text)
    {
        return 400ms * text.split(QLatin1Char(' ')).size();
    }

    // Places a call and lets the greeting be spoken; the call is then listening.
    void startListeningCall()
    {
        const auto spokenBefore = tts->spoken.size();
        service->startCall();
        advance(800ms);
        ASSERT_EQ(tts->spoken.size(), spokenBefore + 1);
        advance(speakingTime(tts->spoken.last()));
        ASSERT_EQ(state(), "listening");
    }

    // The user says `words` and the recogniser stops by its pause limit.
    void userSays(const QString &words)
    {
        recognizer.hear(words);
        recognizer.finishSession(words);
    }

    // Lets the reply be spoken to its estimated end and listening resume.
    void finishReply() { advance(speakingTime(tts->spoken.last()) + 500ms); }

    [[nodiscard]] std::string state() const { return service->callStateText().toStdString(); }
    [[nodiscard]] QStringList transcript() const
    {
        QStringList lines;
        for (const CallMessage &m : service->conversationHistory())
            lines.push_back((m.isUser ? QStringLiteral("user: ") : QStringLiteral("vovedi: ")) + m.content);
        return lines;
    }

    LogCapture log;
    TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    ManualClock clock;
    SeededRandom random {7};
    FakeSpeechRecognizer recognizer;
    FakeTextToSpeech *tts = nullptr;
    std::unique_ptr<ScriptedReplyEngine> replies; // outlives the service
    ScriptedReplyEngine *engine = nullptr;
    std::unique_ptr<CallService> service;
};

} // namespace vovedi::test
