// The call service as the application wires it: one instance, listening through the
// foundation's recogniser and speaking with a voice made for it, answered by the shared engine.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "services/call/call_service.h"

#include "fake_speech.h"
#include "log_capture.h"
#include "speech_audio.h"
#include "temp_data.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(AppServices, CallServiceIsBuiltOnTheFoundationsSpeechAndTheSharedEngine)
{
    vovedi::test::TempData data;
    vovedi::test::LogCapture log;
    vovedi::AppServices::Foundation foundation {data.paths()};
    foundation.clock = std::make_unique<vovedi::ManualClock>();
    foundation.random = std::make_unique<vovedi::SeededRandom>(1);
    foundation.speechRecognizer = std::make_unique<vovedi::test::FakeSpeechRecognizer>();
    int voicesMade = 0;
    vovedi::test::FakeTextToSpeech *voice = nullptr;
    foundation.makeTextToSpeech = [&] {
        ++voicesMade;
        auto made = std::make_unique<vovedi::test::FakeTextToSpeech>();
        voice = made.get();
        return made;
    };
    vovedi::AppServices services(std::move(foundation));
    auto &clock = static_cast<vovedi::ManualClock &>(services.clock());
    auto &recognizer = static_cast<vovedi::test::FakeSpeechRecognizer &>(services.speechRecognizer());

    EXPECT_FALSE(services.registry().isCreated<vovedi::CallService>());
    auto &call = services.get<vovedi::CallService>();
    EXPECT_EQ(&call, &services.get<vovedi::CallService>());
    EXPECT_EQ(voicesMade, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Speech recognition initialized successfully")));

    // One turn: the shared engine answers and the call's voice speaks it.
    call.startCall();
    clock.advance(800ms);
    ASSERT_EQ(voice->spoken.size(), 1);
    clock.advance(10s);
    ASSERT_TRUE(recognizer.isListening());
    recognizer.finishSession(QStringLiteral("hello"));
    // The engine records the exchange (a store write) before it answers.
    ASSERT_TRUE(vovedi::test::processEventsUntil([&] {
        services.store().flush();
        return voice->spoken.size() == 2;
    }));
    EXPECT_EQ(call.conversationHistory().last().content, voice->spoken.last());
    EXPECT_TRUE(services.store().contains(QStringLiteral("learning_conversation_history")));
}
