// The recorder's file: samples from a scripted source encoded as Ogg/Opus by libsndfile and
// read back, and the ways a recording cannot start or breaks off.

#include "platform/opus_file_recorder.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>

using namespace vovedi;
using namespace std::chrono_literals;

namespace {

class ScriptedSource : public AudioSource {
public:
    bool available = true;
    bool started = false;

    [[nodiscard]] bool isAvailable() const override { return available; }
    bool start() override { return started = true; }
    void stop() override { started = false; }
    [[nodiscard]] QString errorString() const override { return {}; }

    void deliver(const QByteArray &samples) { Q_EMIT samplesReady(samples); }
    void breakDown(const QString &message) { Q_EMIT failed(message); }
};

// A 220 Hz tone, `ms` long, as 16 kHz mono 16-bit samples.
QByteArray tone(int ms)
{
    // 16 samples per millisecond at 16 kHz, 2 bytes each: 100 ms makes 1600 samples, or 3200
    // bytes.
    QByteArray bytes(ms * 16 * 2, '\0');
    auto *samples = reinterpret_cast<qint16 *>(bytes.data());
    for (int i = 0; i < ms * 16; ++i)
        samples[i] = qint16(8000 * std::sin(2 * M_PI * 220 * i / 16000.0));
    return bytes;
}

// Returns -1 if libsndfile cannot open the file; otherwise it checks that the subtype is Opus and
// returns the frame count.
sf_count_t decodedFrames(const QString &path)
{
    SF_INFO info {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_OPUS);
    return info.frames;
}

class RecorderFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice_memo_1.opus"));
    ScriptedSource *source = nullptr;
    bool noSource = false;
    // The recorder owns each source it creates; the fixture keeps a raw pointer to drive it. While
    // noSource is set, the factory returns null, so there is no microphone.
    OpusFileRecorder recorder {[this]() -> std::unique_ptr<AudioSource> {
        if (noSource)
            return nullptr;
        auto made = std::make_unique<ScriptedSource>();
        source = made.get();
        return made;
    }};
};

} // namespace

TEST_F(RecorderFixture, WritesWhatTheSourceDeliversAndReportsItsLength)
{
    EXPECT_EQ(recorder.fileExtension(), QStringLiteral("opus"));
    ASSERT_TRUE(recorder.start(path)) << recorder.errorString().toStdString();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(source->started);
    // 25 chunks of 100 ms make 2500 ms, which decodes to about 40000 frames (±800).
    for (int i = 0; i < 25; ++i)
        source->deliver(tone(100));
    const auto length = recorder.stop();
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, 2500ms);
    EXPECT_FALSE(recorder.isRecording());
    // Opus pads its frames: the decoded length is the recorded one to within a frame or two.
    EXPECT_NEAR(double(decodedFrames(path)), 2.5 * 16000, 16000 * 0.05);
    // 2.5 s must fit in under 20 kB.
    EXPECT_LT(QFileInfo(path).size(), 20 * 1000);
}

TEST_F(RecorderFixture, ARecordingThatCannotStartLeavesNoFile)
{
    noSource = true;
    EXPECT_FALSE(recorder.start(path));
    EXPECT_EQ(recorder.errorString(), QStringLiteral("No microphone available"));
    EXPECT_FALSE(QFileInfo::exists(path));

    noSource = false;
    // A source exists, but a file in a missing folder cannot be created.
    EXPECT_FALSE(recorder.start(dir.filePath(QStringLiteral("no/such/folder/memo.opus"))));
    EXPECT_TRUE(recorder.errorString().startsWith(QStringLiteral("Could not create "))) << recorder.errorString().toStdString();
}

TEST_F(RecorderFixture, ASourceThatBreaksDownEndsTheRecordingWithAnError)
{
    ASSERT_TRUE(recorder.start(path));
    QSignalSpy failed(&recorder, &AudioRecorder::failed);
    source->deliver(tone(500));
    source->breakDown(QStringLiteral("error_audio_error: the audio input stopped"));
    // The source's failure reaches the recorder's failed signal exactly once, with its message
    // unchanged. After that, stop has no length to return.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("error_audio_error: the audio input stopped"));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.stop());

    // The next recording starts clean.
    ASSERT_TRUE(recorder.start(path));
    source->deliver(tone(200));
    EXPECT_EQ(recorder.stop(), 200ms);
}
