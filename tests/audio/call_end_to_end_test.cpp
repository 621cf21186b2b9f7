// A spoken turn end to end: a synthesised sentence played as the microphone goes through the
// real recogniser into a user turn, the offline reply engine answers it, and the answer is
// handed to the real text-to-speech (flite, into the sound server's null sink). The call's
// own waits run on the manual clock; decoding, the engine's save and speech are real.

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "platform/desktop_text_to_speech.h"
#include "platform/pocketsphinx_recognizer.h"
#include "platform/wav_file_audio_source.h"
#include "services/call/call_service.h"

#include "log_capture.h"
#include "qt_printers.h"
#include "speech_audio.h"
#include "temp_data.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace std::chrono_literals;

namespace {

// The microphone of the test: each listening session plays the next file of the script, then
// silence for as long as it listens.
class ScriptedMicrophone final : public AudioSource {
public:
    explicit ScriptedMicrophone(std::shared_ptr<QStringList> script) : m_script(std::move(script)) { }

    [[nodiscard]] bool isAvailable() const override { return true; }
    bool start() override
    {
        const QString file = m_script->size() > 1 ? m_script->takeFirst() : m_script->first();
        m_file = std::make_unique<WavFileAudioSource>(file, 0.0);
        connect(m_file.get(), &AudioSource::samplesReady, this, &AudioSource::samplesReady);
        return m_file->start();
    }
    void stop() override
    {
        if (m_file)
            m_file->stop();
    }
    [[nodiscard]] QString errorString() const override { return m_file ? m_file->errorString() : QString(); }

private:
    std::shared_ptr<QStringList> m_script;
    std::unique_ptr<WavFileAudioSource> m_file;
};

// The real voice, noting what it was asked to say and what it answered.
class RecordingVoice final : public TextToSpeech {
public:
    struct Log {
        QStringList spoken;
        QList<int> answers;
    };
    explicit RecordingVoice(std::shared_ptr<Log> log) : m_log(std::move(log)) { }

    void setLanguage(const QString &language) override { m_voice.setLanguage(language); }
    void setSpeechRate(double rate) override { m_voice.setSpeechRate(rate); }
    void setVolume(double volume) override { m_voice.setVolume(volume); }
    void setPitch(double pitch) override { m_voice.setPitch(pitch); }
    void setCompletionHandler(std::function<void()> handler) override
    {
        m_voice.setCompletionHandler(std::move(handler));
    }
    void setErrorHandler(std::function<void(const QString &)> handler) override
    {
        m_voice.setErrorHandler(std::move(handler));
    }
    QCoro::Task<int> speak(QString text) override
    {
        const std::shared_ptr<Log> log = m_log;
        log->spoken.push_back(text);
        auto started = m_voice.speak(text);
        const int answer = co_await std::move(started);
        log->answers.push_back(answer);
        co_return answer;
    }
    QCoro::Task<void> stop() override { return m_voice.stop(); }

private:
    std::shared_ptr<Log> m_log;
    DesktopTextToSpeech m_voice;
};

} // namespace

TEST(CallEndToEnd, ASpokenSentenceIsAnsweredAndTheAnswerIsSpoken)
{
    if (!test::canSynthesizeSpeech())
        GTEST_SKIP() << "espeak-ng and sox are needed to synthesise test speech";
    test::LogCapture log;
    test::TempData data;
    QTemporaryDir audio;
    const QString sentence = audio.filePath(QStringLiteral("sentence.wav"));
    const QString silence = audio.filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(test::synthesizeSpeech(QStringLiteral("I feel stressed at work"), sentence));
    ASSERT_TRUE(test::writeSilenceWav(silence, 0.5));

    auto script = std::make_shared<QStringList>(QStringList {sentence, silence});
    auto voiceLog = std::make_shared<RecordingVoice::Log>();
    PocketSphinxRecognizer::Options recognition;
    // A small grammar: the general model is weak on synthetic voices.
    recognition.decoder.jsgfGrammar = QStringLiteral(
            "#JSGF V1.0; grammar feelings; public <s> = i feel ( stressed | anxious | happy | sad | tired ) "
            "[ ( at | about ) ( work | home | school | sleep ) ];");
    recognition.makeAudioSource = [script] { return std::make_unique<ScriptedMicrophone>(script); };

    AppServices::Foundation foundation {data.paths()};
    auto clock = std::make_unique<ManualClock>();
    ManualClock &time = *clock;
    foundation.clock = std::move(clock);
    foundation.random = std::make_unique<SeededRandom>(3);
    foundation.speechRecognizer = std::make_unique<PocketSphinxRecognizer>(std::move(recognition));
    foundation.makeTextToSpeech = [voiceLog] { return std::make_unique<RecordingVoice>(voiceLog); };
    AppServices services(std::move(foundation));
    CallService &call = services.get<CallService>();

    // Virtual time moves on in small steps while the real work (loading the model, decoding,
    // the engine's save, flite) happens on its own time.
    auto runUntil = [&](const std::function<bool()> &done) {
        QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired()) {
            services.store().flush();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            time.advance(10ms);
        }
        return done();
    };

    ASSERT_TRUE(runUntil([&] {
        return log.contains(QStringLiteral("Speech recognition initialized successfully"));
    })) << log.dump();
    call.startCall();
    // Greeting, then listening; the sentence becomes the user's turn...
    ASSERT_TRUE(runUntil([&] { return call.conversationHistory().size() >= 2; })) << log.dump();
    const CallMessage turn = call.conversationHistory().at(1);
    EXPECT_TRUE(turn.isUser);
    EXPECT_TRUE(turn.content.contains(QStringLiteral("stressed"))
            && turn.content.contains(QStringLiteral("work")))
            << turn.content.toStdString();
    EXPECT_TRUE(call.discussedTopics().contains(QStringLiteral("work")));

    // ...which the offline engine answers, and the answer is handed to text-to-speech.
    ASSERT_TRUE(runUntil([&] { return voiceLog->answers.size() >= 2; })) << log.dump();
    ASSERT_EQ(call.conversationHistory().size(), 3);
    const CallMessage reply = call.conversationHistory().at(2);
    EXPECT_FALSE(reply.isUser);
    EXPECT_FALSE(reply.content.isEmpty());
    EXPECT_NE(reply.content, CallService::kFallbackReply);
    EXPECT_EQ(voiceLog->spoken, (QStringList {call.conversationHistory().at(0).content, reply.content}));
    EXPECT_EQ(voiceLog->answers, (QList<int> {1, 1}));

    call.endCall();
    ASSERT_TRUE(runUntil([&] { return call.callState() == CallState::idle; }));
    EXPECT_EQ(call.callHistory().size(), 1);
}
