// A voice memo through a real sound server (run by with_pulseaudio.sh): synthesised speech
// goes into the pipe microphone, the recorder writes it to an Ogg/Opus file, and the player
// plays that file to its end on the null sink.

#include "platform/media_audio_player.h"
#include "platform/opus_file_recorder.h"
#include "platform/wav_file_audio_source.h"

#include "speech_audio.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace vovedi;

namespace {

// The samples of an audio file as libsndfile decodes them; empty when it cannot.
std::vector<short> decode(const QString &path)
{
    SF_INFO info {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<short> samples(size_t(info.frames * info.channels));
    samples.resize(size_t(sf_read_short(file, samples.data(), sf_count_t(samples.size()))));
    sf_close(file);
    return samples;
}

double rms(const std::vector<short> &samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

} // namespace

TEST(VoiceMemoRecording, RecordsSpeechFromThePipeMicrophoneAndPlaysItBack)
{
    const QByteArray fifo = qgetenv("VOVEDI_TEST_MIC_FIFO");
    if (fifo.isEmpty() || !test::canSynthesizeSpeech())
        GTEST_SKIP() << "needs the pipe microphone of with_pulseaudio.sh, espeak-ng and sox";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    // About two seconds: a short sentence with little silence around it.
    ASSERT_TRUE(test::synthesizeSpeech(QStringLiteral("This is my voice memo for today"), wav, 0.1, 0.1));
    const auto speech = WavFileAudioSource::readSamples(wav, nullptr);
    ASSERT_TRUE(speech);

    const QString memo = dir.filePath(QStringLiteral("voice_memo_1.opus"));
    OpusFileRecorder recorder;
    ASSERT_TRUE(recorder.start(memo)) << recorder.errorString().toStdString();

    // The speech at the pace of a live microphone, then silence until the recording ends.
    std::atomic<bool> feeding = true;
    std::thread speaker([&] {
        QFile pipe(QString::fromLocal8Bit(fifo));
        if (!pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray silence(3200, '\0');
        for (qsizetype at = 0; feeding; at += 3200) {
            pipe.write(at < speech->size() ? speech->mid(at, 3200) : silence);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const int speechMs = int(speech->size() * 1000 / (16000 * 2));
    QEventLoop loop;
    QTimer::singleShot(speechMs + 500, &loop, &QEventLoop::quit);
    loop.exec();
    const auto length = recorder.stop();
    feeding = false;
    speaker.join();

    ASSERT_TRUE(length) << recorder.errorString().toStdString();
    EXPECT_GE(length->count(), speechMs);
    EXPECT_LE(length->count(), speechMs + 2000);
    EXPECT_GT(QFileInfo(memo).size(), 1000);
    EXPECT_LT(QFileInfo(memo).size(), 100 * 1000);

    // The file holds the voice: libsndfile reads it back to its length, and it is not silence.
    const std::vector<short> decoded = decode(memo);
    const double decodedSeconds = double(decoded.size()) / 16000.0;
    EXPECT_NEAR(decodedSeconds * 1000, double(length->count()), 200);
    EXPECT_GT(rms(decoded, 0, decoded.size()), 300.0);

    MediaAudioPlayer player;
    bool finished = false;
    QString error;
    QObject::connect(&player, &AudioPlayer::finished, [&] { finished = true; });
    QObject::connect(&player, &AudioPlayer::failed, [&](const QString &message) { error = message; });
    player.play(memo);
    ASSERT_TRUE(test::processEventsUntil([&] { return finished || !error.isEmpty(); }, 20000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(finished);
}
