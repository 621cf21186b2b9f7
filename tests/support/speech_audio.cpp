/*
 * Test helpers that make and wait for audio. synthesizeSpeech runs espeak-ng into a file in a
 * temporary directory, then runs sox to resample that file to 16 kHz mono 16-bit with silence
 * padded around it. writeSilenceWav writes a 44-byte PCM WAV header by hand, followed by zeroed
 * samples.
 */
#include "speech_audio.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace vovedi::test {
namespace {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool counts as succeeding only if it ends normally within 30 seconds with exit code 0. A
    // program that cannot start, a crash or a timeout all give false.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}

} // namespace

bool canSynthesizeSpeech()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

bool synthesizeSpeech(
        const QString &sentence, const QString &wavPath, double leadingSilence, double trailingSilence)
{
    // The raw file lives in a temporary directory that is removed when `work` goes out of scope,
    // after both tools have run. The last check confirms that sox really wrote the target file.
    QTemporaryDir work;
    const QString raw = work.filePath(QStringLiteral("raw.wav"));
    return runTool(QStringLiteral("espeak-ng"),
                   {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), raw, sentence})
            && runTool(QStringLiteral("sox"),
                    {QStringLiteral("-D"), raw, QStringLiteral("-r"), QStringLiteral("16000"),
                            QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                            QStringLiteral("16"), wavPath, QStringLiteral("pad"),
                            QString::number(leadingSilence), QString::number(trailingSilence)})
            && QFile::exists(wavPath);
}

bool writeSilenceWav(const QString &wavPath, double seconds, int sampleRate)
{
    // Each 16-bit mono sample takes 2 bytes, and a fractional sample count is cut down. For
    // example, 1.5 s at 16000 Hz gives 24000 samples, which is 48000 bytes.
    const quint32 dataBytes = quint32(seconds * sampleRate) * 2;
    QByteArray header;
    auto put32 = [&header](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&header](quint16 v) {
        header.append(char(v & 0xFF));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the data.
    put32(36 + dataBytes);
    header.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(sampleRate));
    // Byte rate is the sample rate times the 2-byte block; the two fields after it are that block
    // size and the 16 bits per sample.
    put32(quint32(sampleRate) * 2);
    put16(2);
    put16(16);
    header.append("data");
    put32(dataBytes);
    QFile file(wavPath);
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size()
            && file.write(QByteArray(int(dataBytes), '\0')) == qint64(dataBytes);
}

bool processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace vovedi::test
