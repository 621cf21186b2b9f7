// A spoken chat reply through a real sound server (run by with_pulseaudio.sh): the recording a
// loopback voice service answers with is saved and played by the real player to its end.

#include "core/clock.h"
#include "core/preference_store.h"
#include "platform/http_client.h"
#include "platform/media_audio_player.h"
#include "services/chat/speech_output.h"

#include "coro.h"
#include "fake_secure_store.h"
#include "fake_speech.h"
#include "log_capture.h"
#include "loopback_http_server.h"
#include "speech_audio.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vovedi;

TEST(ChatSpeech, RecordingOfTheVoiceServicePlaysToItsEnd)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    QProcess ffmpeg;
    // Encodes a 0.6 s mono 440 Hz tone as MP3 with ffmpeg; its bytes are what the voice service
    // will return.
    ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=0.6"),
                    QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-codec:a"), QStringLiteral("libmp3lame"),
                    tone});
    // Without ffmpeg or an MP3 encoder the process fails or runs past 30 s, and the test is
    // skipped instead of failing.
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        GTEST_SKIP() << "needs ffmpeg with an MP3 encoder";
    QFile file(tone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string recording = file.readAll().toStdString();

    test::LoopbackHttpServer server;
    // Any path under /v1/text-to-speech/ answers with the same MP3 bytes, whatever the request
    // holds.
    server.onPost(R"(/v1/text-to-speech/.*)",
            [&](const httplib::Request &, httplib::Response &res) { res.set_content(recording, "audio/mpeg"); });
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    // The voice host is read from the preference store and the API key from the secure store, each
    // under SpeechOutput's own key.
    store.setString(QLatin1String(SpeechOutput::kVoiceHostKey), server.url().toString());
    test::FakeSecureStore secrets;
    secrets.values.insert(QLatin1String(SpeechOutput::kVoiceApiKeyKey), QStringLiteral("voice-key"));
    RealClock clock;
    HttpClient http;
    // The local text-to-speech is a fake, so any sound has to come through the real
    // MediaAudioPlayer.
    SpeechOutput speech({store, secrets, http, clock,
            {dir.path(), [] { return std::make_unique<test::FakeTextToSpeech>(); },
                    [] { return std::make_unique<MediaAudioPlayer>(); }}});

    test::LogCapture log;
    // speakReply has returned once playback has started, so the speaker is still busy right after
    // it.
    test::run(speech.speakReply(QStringLiteral("Breathe in slowly.")));
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Audio playback started successfully"))) << log.dump();
    EXPECT_TRUE(speech.isSpeaking());
    // The 0.6 s tone should end well within the 15 s allowed; the log must then show completion
    // and no error.
    ASSERT_TRUE(test::processEventsUntil([&] { return !speech.isSpeaking(); }, 15000)) << log.dump();
    EXPECT_TRUE(log.contains(QStringLiteral("🎤 Audio playback completed"))) << log.dump();
    EXPECT_FALSE(log.contains(QStringLiteral("🎤 Audio playback error"))) << log.dump();
    server.stop();
}
