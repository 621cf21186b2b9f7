// The voice tab's devices as the application wires them: the recordings folder under the
// documents folder, the foundation's recorder and player, and the call only once it is built.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "screens/voice/memo_devices.h"
#include "services/call/call_service.h"

#include "fake_audio_devices.h"
#include "fake_speech.h"
#include "temp_data.h"

#include <gtest/gtest.h>

TEST(AppServices, MemoDevicesLearnOfTheCallOnlyWhenItIsBuilt)
{
    vovedi::test::TempData data;
    vovedi::AppServices::Foundation foundation {data.paths()};
    auto clock = std::make_unique<vovedi::ManualClock>();
    vovedi::Clock &clockRef = *clock;
    foundation.clock = std::move(clock);
    foundation.speechRecognizer = std::make_unique<vovedi::test::FakeSpeechRecognizer>();
    foundation.makeTextToSpeech = [] { return std::make_unique<vovedi::test::FakeTextToSpeech>(); };
    int recordersMade = 0;
    foundation.makeAudioRecorder = [&] {
        ++recordersMade;
        return std::make_unique<vovedi::test::FakeAudioRecorder>(clockRef);
    };
    vovedi::AppServices services(std::move(foundation));

    vovedi::MemoDevices &devices = services.memoDevices();
    EXPECT_EQ(devices.recordingsDir(), data.path() + QStringLiteral("/documents/recordings"));
    EXPECT_NE(devices.makeRecorder(), nullptr);
    EXPECT_EQ(recordersMade, 1);

    EXPECT_EQ(devices.call(), nullptr);
    EXPECT_FALSE(services.registry().isCreated<vovedi::CallService>());
    auto &call = services.get<vovedi::CallService>();
    EXPECT_EQ(devices.call(), &call);
}
