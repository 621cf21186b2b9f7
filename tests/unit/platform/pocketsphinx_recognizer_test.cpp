// The desktop recogniser end to end on synthesised speech: WAV source, decoding thread,
// results and statuses back on this thread. Assertions use a small grammar or words the
// model reliably gets, never a whole free-dictation transcript.

#include "platform/pocketsphinx_recognizer.h"
#include "platform/wav_file_audio_source.h"

#include "coro.h"
#include "speech_audio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace std::chrono_literals;

namespace {

const QString kGrammar = QStringLiteral("#JSGF V1.0; grammar feelings; public <sentence> = i feel ( stressed "
                                        "| anxious | happy | sad | tired ) "
                                        "[ ( at | about ) ( work | home | school | sleep ) ];");

// What one recogniser reported, in order.
struct Report {
    QStringList events; // "status:<s>", "partial:<words>", "final:<words>", "error:<message>"

    [[nodiscard]] QStringList statuses() const { return events.filter(QStringLiteral("status:")); }
    [[nodiscard]] QString finalWords() const
    {
        const QStringList finals = events.filter(QStringLiteral("final:"));
        // mid(6) strips the six-character "final:" prefix. Only the last final result counts.
        return finals.isEmpty() ? QString() : finals.last().mid(6);
    }
    // A session is over once the done status has been recorded.
    [[nodiscard]] bool ended() const { return events.contains(QStringLiteral("status:done")); }
};

class RecognizerFixture : public ::testing::Test {
protected:
    // Speech is synthesised once for the whole suite. If the tools are missing or synthesis fails,
    // s_sentence stays empty, and SetUp then skips every test.
    static void SetUpTestSuite()
    {
        s_audio = new QTemporaryDir;
        if (!test::canSynthesizeSpeech())
            return;
        s_sentence = s_audio->filePath(QStringLiteral("sentence.wav"));
        if (!test::synthesizeSpeech(QStringLiteral("I feel stressed at work"), s_sentence))
            s_sentence.clear();
    }
    static void TearDownTestSuite()
    {
        // Deleting the directory also removes the WAV files made in it.
        delete s_audio;
        s_audio = nullptr;
    }

    void SetUp() override
    {
        if (s_sentence.isEmpty())
            GTEST_SKIP() << "espeak-ng and sox are needed to synthesise test speech";
    }

    // A recogniser whose every session plays `file` (unpaced), with the grammar unless told.
    std::unique_ptr<PocketSphinxRecognizer> makeRecognizer(const QString *file, bool grammar = true)
    {
        PocketSphinxRecognizer::Options options;
        // An empty grammar leaves the recogniser in free dictation.
        options.decoder.jsgfGrammar = grammar ? kGrammar : QString();
        // The lambda keeps a pointer to the path, so each session opens the file fresh with
        // whatever path it points at.
        options.makeAudioSource = [file] { return std::make_unique<WavFileAudioSource>(*file, 0.0); };
        return std::make_unique<PocketSphinxRecognizer>(std::move(options));
    }

    bool initialize(PocketSphinxRecognizer &recognizer)
    {
        // Errors and statuses are appended to the same event list as results, so their relative
        // order can be checked.
        return test::run(recognizer.initialize(
                [this](const SpeechRecognitionError &e) {
                    report.events << QStringLiteral("error:") + e.errorMsg;
                },
                [this](const QString &s) { report.events << QStringLiteral("status:") + s; }));
    }

    bool listen(PocketSphinxRecognizer &recognizer, SpeechListenOptions options = {})
    {
        // Each result is recorded as partial or final by its finalResult flag.
        return test::run(recognizer.listen(options, [this](const SpeechRecognitionResult &r) {
            report.events << (r.finalResult ? QStringLiteral("final:") : QStringLiteral("partial:"))
                            + r.recognizedWords;
        }));
    }

    static inline QTemporaryDir *s_audio = nullptr;
    static inline QString s_sentence;
    Report report;
};

} // namespace

// Expected order: the listening status first, some partials, exactly one final, then notListening
// and done as the last two events.
TEST_F(RecognizerFixture, SentenceGivesPartialsThenFinalThenNotListeningAndDone)
{
    auto recognizer = makeRecognizer(&s_sentence);
    ASSERT_TRUE(initialize(*recognizer));
    ASSERT_TRUE(listen(*recognizer));
    EXPECT_TRUE(recognizer->isListening());
    ASSERT_TRUE(test::processEventsUntil([&] { return report.ended(); }))
            << report.events.join(u'\n').toStdString();

    EXPECT_FALSE(recognizer->isListening());
    const QString words = report.finalWords();
    EXPECT_TRUE(words.contains(QStringLiteral("stressed")) && words.contains(QStringLiteral("work")))
            << words.toStdString();
    EXPECT_FALSE(report.events.filter(QStringLiteral("partial:")).isEmpty());
    // Partials, then the final result, then the two closing statuses.
    const qsizetype finalAt = report.events.indexOf(QStringLiteral("final:") + words);
    EXPECT_EQ(report.events.mid(finalAt + 1),
            (QStringList {QStringLiteral("status:notListening"), QStringLiteral("status:done")}));
    EXPECT_EQ(report.events.first(), QStringLiteral("status:listening"));
}

TEST_F(RecognizerFixture, DictationModelHearsTheSentence)
{
    auto recognizer = makeRecognizer(&s_sentence, false);
    ASSERT_TRUE(initialize(*recognizer));
    ASSERT_TRUE(listen(*recognizer));
    ASSERT_TRUE(test::processEventsUntil([&] { return report.ended(); }));
    EXPECT_TRUE(report.finalWords().contains(QStringLiteral("feel"))) << report.finalWords().toStdString();
}

TEST_F(RecognizerFixture, SilenceEndsTheSessionByThePauseLimitWithoutResults)
{
    // Half a second of silence yields no words at all: only the three statuses, with no partial or
    // final.
    const QString silence = s_audio->filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(test::writeSilenceWav(silence, 0.5));
    auto recognizer = makeRecognizer(&silence);
    ASSERT_TRUE(initialize(*recognizer));
    ASSERT_TRUE(listen(*recognizer));
    ASSERT_TRUE(test::processEventsUntil([&] { return report.ended(); }));
    EXPECT_EQ(report.events,
            (QStringList {QStringLiteral("status:listening"), QStringLiteral("status:notListening"),
                    QStringLiteral("status:done")}));
}

TEST_F(RecognizerFixture, StopDeliversWhatWasHeardAndCancelDropsIt)
{
    // Paced in real time, so the session is surely still running when it is stopped.
    PocketSphinxRecognizer::Options options;
    options.decoder.jsgfGrammar = kGrammar;
    options.makeAudioSource = [] { return std::make_unique<WavFileAudioSource>(s_sentence, 4.0); };
    PocketSphinxRecognizer recognizer(std::move(options));
    ASSERT_TRUE(initialize(recognizer));

    ASSERT_TRUE(listen(recognizer));
    // A second listen while one session runs must return false.
    EXPECT_FALSE(listen(recognizer)); // one session at a time
    ASSERT_TRUE(test::processEventsUntil(
            [&] { return !report.events.filter(QStringLiteral("partial:")).isEmpty(); }));
    // stop delivers exactly one final result, and after the opening listening status only
    // notListening and done follow.
    test::run(recognizer.stop());
    EXPECT_FALSE(recognizer.isListening());
    EXPECT_EQ(report.events.filter(QStringLiteral("final:")).size(), 1);
    EXPECT_EQ(report.statuses().mid(1),
            (QStringList {QStringLiteral("status:notListening"), QStringLiteral("status:done")}));

    // The report is cleared, and the same recogniser must start a new session after being stopped.
    report = {};
    ASSERT_TRUE(listen(recognizer));
    ASSERT_TRUE(test::processEventsUntil(
            [&] { return !report.events.filter(QStringLiteral("partial:")).isEmpty(); }));
    // cancel ends the session with its done status but drops the words heard so far.
    test::run(recognizer.cancel());
    EXPECT_TRUE(report.events.filter(QStringLiteral("final:")).isEmpty());
    EXPECT_TRUE(report.ended());
}

TEST_F(RecognizerFixture, ListenLimitEndsALongSession)
{
    auto recognizer = makeRecognizer(&s_sentence);
    ASSERT_TRUE(initialize(*recognizer));
    SpeechListenOptions options;
    // 1200 ms ends the session before "work" is spoken, so the final words must not contain it.
    options.listenFor = std::chrono::milliseconds(1200); // ends before the sentence does
    ASSERT_TRUE(listen(*recognizer, options));
    ASSERT_TRUE(test::processEventsUntil([&] { return report.ended(); }));
    EXPECT_FALSE(report.finalWords().contains(QStringLiteral("work")));
}

TEST_F(RecognizerFixture, NoModelOrNoAudioMeansUnavailable)
{
    const QString missing = s_audio->filePath(QStringLiteral("no-such.wav"));
    struct Case {
        const char *name;
        QString modelDir;
        const QString *file;
    };
    // One case points at a model folder that does not exist; the other uses the default model with
    // a missing WAV file. Both initialize and listen must fail.
    const Case cases[] = {
            {"no model", s_audio->filePath(QStringLiteral("no-model")), &s_sentence},
            {"no audio input", PocketSphinxDecoder::defaultModelDir(), &missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PocketSphinxRecognizer::Options options;
        options.decoder.modelDir = c.modelDir;
        // Captures the pointer by value from the case, since the case object is only valid for the
        // current pass.
        options.makeAudioSource
                = [file = c.file] { return std::make_unique<WavFileAudioSource>(*file, 0.0); };
        PocketSphinxRecognizer recognizer(std::move(options));
        EXPECT_FALSE(initialize(recognizer));
        EXPECT_FALSE(listen(recognizer));
    }
}
