// The chat as the application wires it: it speaks with a voice made by the foundation's maker,
// sharing the engine of the call's voice; the terminal tool's chat makes no voice at all.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "services/chat/ai_service.h"

#include "fake_audio_devices.h"
#include "fake_secure_store.h"
#include "fake_speech.h"
#include "temp_data.h"

#include <gtest/gtest.h>

TEST(AppServices, ChatMakesAVoiceUnlessTheTerminalAsksItNotToSpeak)
{
    for (const bool speaks : {true, false}) {
        SCOPED_TRACE(speaks ? "application" : "terminal");
        vovedi::test::TempData data;
        vovedi::AppServices::Foundation foundation {data.paths()};
        foundation.clock = std::make_unique<vovedi::ManualClock>();
        // Answers at once: the chat's key is read before these services go.
        foundation.secureStore = std::make_unique<vovedi::test::FakeSecureStore>();
        foundation.speechRecognizer = std::make_unique<vovedi::test::FakeSpeechRecognizer>();
        int voicesMade = 0;
        foundation.makeTextToSpeech = [&] {
            ++voicesMade;
            return std::make_unique<vovedi::test::FakeTextToSpeech>();
        };
        foundation.makeAudioPlayer = [] { return std::make_unique<vovedi::test::FakeAudioPlayer>(); };
        foundation.speakChatReplies = speaks;
        vovedi::AppServices services(std::move(foundation));
        (void)services.get<vovedi::AiService>();
        EXPECT_EQ(voicesMade, speaks ? 1 : 0);
    }
}
