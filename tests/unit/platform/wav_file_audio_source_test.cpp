// The WAV audio source: what it accepts and what it delivers.

#include "platform/wav_file_audio_source.h"

#include "speech_audio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vovedi;

TEST(WavFileAudioSource, DeliversTheFileInTenthsOfASecondThenSilence)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quiet.wav"));
    ASSERT_TRUE(test::writeSilenceWav(path, 0.25));
    // 8000 bytes is 0.25 s of 16 kHz mono at two bytes per sample, the whole of the file's data.
    QByteArray marked = QByteArray(8000, '\0');
    // Mark the file's samples so they can be told from the silence after it.
    for (qsizetype i = 0; i < marked.size(); i += 2)
        marked[i] = 1;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Skips the canonical 44-byte WAV header to overwrite only the samples.
    file.seek(44);
    file.write(marked);
    file.close();

    WavFileAudioSource source(path, 0.0);
    EXPECT_TRUE(source.isAvailable());
    QList<QByteArray> chunks;
    QObject::connect(&source, &AudioSource::samplesReady, [&](const QByteArray &chunk) {
        chunks.push_back(chunk);
        // Stops after five chunks so that the run ends on the silence past the file's end.
        if (chunks.size() == 5)
            source.stop();
    });
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(test::processEventsUntil([&] { return chunks.size() >= 5; }, 5000));
    for (const QByteArray &chunk : chunks)
        EXPECT_EQ(chunk.size(), 3200);
    EXPECT_EQ(chunks[0][0], 1);
    // Chunks 0 and 1 take 6400 of the 8000 bytes, leaving 1600 in chunk 2; byte 1598 is the low
    // byte of its last file sample.
    EXPECT_EQ(chunks[2][1600 - 2], 1); // the file ends half-way through the third chunk
    EXPECT_EQ(chunks[2][1600], 0);
    EXPECT_EQ(chunks[4], QByteArray(3200, '\0'));
}

TEST(WavFileAudioSource, RefusesWhatIsNot16kMono16Bit)
{
    QTemporaryDir dir;
    const QString wrongRate = dir.filePath(QStringLiteral("8k.wav"));
    ASSERT_TRUE(test::writeSilenceWav(wrongRate, 0.1, 8000));
    QString error;
    EXPECT_FALSE(WavFileAudioSource::readSamples(wrongRate, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("16 kHz"))) << error.toStdString();

    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    // A missing file leaves the source unavailable, so start fails and an error string is set.
    WavFileAudioSource source(missing);
    EXPECT_FALSE(source.isAvailable());
    EXPECT_FALSE(source.start());
    EXPECT_FALSE(source.errorString().isEmpty());
}
