// Text-to-speech and the microphone through a real sound server: run by with_pulseaudio.sh,
// which provides a null sink to speak into and a pipe source to listen from.

#include "platform/desktop_text_to_speech.h"
#include "platform/microphone_audio_source.h"
#include "platform/pocketsphinx_recognizer.h"
#include "platform/wav_file_audio_source.h"

#include "coro.h"
#include "log_capture.h"
#include "speech_audio.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vovedi;

TEST(DesktopTextToSpeech, SpeaksIntoTheSoundServerAndReportsCompletion)
{
    DesktopTextToSpeech tts;
    ASSERT_TRUE(tts.isAvailable());
    tts.setLanguage(QStringLiteral("en-US"));
    tts.setSpeechRate(0.5);
    tts.setVolume(1.0);
    tts.setPitch(1.0);
    int completions = 0;
    QStringList errors;
    tts.setCompletionHandler([&] { ++completions; });
    tts.setErrorHandler([&](const QString &error) { errors.push_back(error); });

    EXPECT_EQ(test::run(tts.speak(QStringLiteral("Hello there."))), 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return completions == 1 || !errors.isEmpty(); }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Stopping a long utterance ends it without a completion.
    EXPECT_EQ(test::run(tts.speak(QStringLiteral("This sentence is long enough to be cut short by a stop "
                                                 "before its end is ever reached by the engine."))),
            1);
    test::run(tts.stop());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(test::run(tts.speak(QStringLiteral("   "))), 0); // nothing to say
}

TEST(DesktopTextToSpeech, InstancesShareOneEngineAndCanGoInMidSentence)
{
    const QString sentence = QStringLiteral("A sentence that is still being spoken when its speaker goes.");
    // The call and the chat each have a voice; the second one replaces the first one's words
    // (two engines synthesising at once would crash libflite).
    DesktopTextToSpeech call;
    int callCompletions = 0;
    call.setCompletionHandler([&] { ++callCompletions; });
    EXPECT_EQ(test::run(call.speak(sentence)), 1);
    {
        DesktopTextToSpeech chat;
        chat.setPitch(0.7);
        EXPECT_EQ(test::run(chat.speak(sentence)), 1);
        test::run(call.stop()); // not the call's words any more: they keep going
    } // the chat's voice goes in mid-sentence
    EXPECT_EQ(callCompletions, 0);
    for (int i = 0; i < 3; ++i) {
        auto voice = std::make_unique<DesktopTextToSpeech>();
        EXPECT_EQ(test::run(voice->speak(sentence)), 1);
    }
}

// The microphone path: QtMultimedia's default input is the pipe source, fed a synthesised
// sentence and then silence from another thread, as a speaker would.
TEST(MicrophoneAudioSource, RecogniserHearsASentenceThroughTheDefaultInput)
{
    const QByteArray fifo = qgetenv("VOVEDI_TEST_MIC_FIFO");
    if (fifo.isEmpty() || !test::canSynthesizeSpeech())
        GTEST_SKIP() << "needs the pipe microphone of with_pulseaudio.sh, espeak-ng and sox";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("sentence.wav"));
    ASSERT_TRUE(test::synthesizeSpeech(QStringLiteral("I feel stressed at work"), wav));
    const auto samples = WavFileAudioSource::readSamples(wav, nullptr);
    ASSERT_TRUE(samples);
    EXPECT_TRUE(MicrophoneAudioSource().isAvailable());

    PocketSphinxRecognizer::Options options;
    options.decoder.jsgfGrammar = QStringLiteral(
            "#JSGF V1.0; grammar feelings; public <s> = i feel ( stressed | anxious | happy | sad ) "
            "[ ( at | about ) ( work | home | sleep ) ];");
    options.makeAudioSource = [] { return std::make_unique<MicrophoneAudioSource>(); };
    PocketSphinxRecognizer recognizer(std::move(options));
    QStringList statuses;
    QString finalWords;
    ASSERT_TRUE(test::run(recognizer.initialize([](const SpeechRecognitionError &) {},
            [&](const QString &status) { statuses.push_back(status); })));
    ASSERT_TRUE(test::run(recognizer.listen({}, [&](const SpeechRecognitionResult &result) {
        if (result.finalResult)
            finalWords = result.recognizedWords;
    })));

    // Real-time feeding: the sound server passes the pipe on as it arrives, so the test plays
    // the part of a live microphone, 100 ms of audio every 100 ms. Written all at once, the
    // stream overruns and the session never ends.
    std::atomic<bool> stopFeeding = false;
    std::thread speaker([&] {
        QFile pipe(QString::fromLocal8Bit(fifo));
        if (!pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray silence(3200, '\0');
        for (qsizetype at = 0; !stopFeeding; at += 3200) {
            pipe.write(at < samples->size() ? samples->mid(at, 3200) : silence);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const bool ended
            = test::processEventsUntil([&] { return statuses.contains(QStringLiteral("done")); }, 30000);
    stopFeeding = true;
    speaker.join();
    ASSERT_TRUE(ended) << statuses.join(u' ').toStdString();
    EXPECT_TRUE(
            finalWords.contains(QStringLiteral("stressed")) && finalWords.contains(QStringLiteral("work")))
            << finalWords.toStdString();
}
