// How fast pocketsphinx decodes compared with the audio it is given (the real-time factor:
// decoding time divided by audio time; below 1 keeps up with a live microphone).
//
//   Decode/dictation: the general en-us language model, as a call uses it.
//   Decode/grammar:   a small JSGF grammar, as the end-to-end test uses it.
//   LoadModel/...:    loading the model, once per recogniser.
//
// real_time_factor counts wall-clock time, cpu_real_time_factor the decoding thread's
// processor time (the two differ when other work shares the processor).
//
// The speech is synthesised at start with espeak-ng and sox (the test tooling).

#include "platform/pocketsphinx_decoder.h"
#include "platform/wav_file_audio_source.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using vovedi::PocketSphinxDecoder;

const QString kGrammar
        = QStringLiteral("#JSGF V1.0; grammar feelings; public <sentence> = i ( feel | am ) ( stressed | "
                         "anxious | happy | sad | "
                         "tired ) [ ( at | about ) ( work | home | school | sleep | my family ) ];");

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}

// About twelve seconds of speech with pauses, as 16 kHz mono 16-bit samples.
const QByteArray &speech()
{
    static const QByteArray samples = [] {
        QTemporaryDir dir;
        const QString raw = dir.filePath(QStringLiteral("raw.wav"));
        const QString wav = dir.filePath(QStringLiteral("speech.wav"));
        const QString text = QStringLiteral("I feel stressed at work. [[ ]] I have not been sleeping well "
                                            "lately, and my family is worried "
                                            "about me. [[ ]] Sometimes I just feel tired and sad. [[ ]] I am "
                                            "happy about my friends though.");
        if (!run(QStringLiteral("espeak-ng"),
                    {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), raw, text})
                || !run(QStringLiteral("sox"),
                        {QStringLiteral("-D"), raw, QStringLiteral("-r"), QStringLiteral("16000"),
                                QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                QStringLiteral("16"), wav, QStringLiteral("pad"), QStringLiteral("0.5"),
                                QStringLiteral("1.0")})) {
            std::fprintf(stderr, "espeak-ng and sox are needed to synthesise the benchmark's speech\n");
            return QByteArray();
        }
        return vovedi::WavFileAudioSource::readSamples(wav, nullptr).value_or(QByteArray());
    }();
    return samples;
}

PocketSphinxDecoder::Config config(bool grammar)
{
    return {PocketSphinxDecoder::defaultModelDir(), grammar ? kGrammar : QString()};
}

void Decode(benchmark::State &state, bool grammar, int partialEveryChunks = 1)
{
    const QByteArray &samples = speech();
    PocketSphinxDecoder decoder;
    QString error;
    if (samples.isEmpty() || !decoder.load(config(grammar), &error)) {
        state.SkipWithError(error.isEmpty() ? "no speech to decode" : qPrintable(error));
        return;
    }
    const auto *data = reinterpret_cast<const qint16 *>(samples.constData());
    const size_t count = size_t(samples.size()) / 2;
    constexpr size_t kChunk = 1600; // 100 ms, as the recogniser feeds it
    const double audioSeconds = double(count) / 16000.0;
    double decodeSeconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        decoder.startUtterance();
        for (size_t at = 0; at < count; at += kChunk) {
            decoder.process({data + at, std::min(kChunk, count - at)});
            if (partialEveryChunks > 0 && (at / kChunk) % size_t(partialEveryChunks) == 0)
                benchmark::DoNotOptimize(decoder.hypothesis()); // partial results, as in a call
        }
        benchmark::DoNotOptimize(decoder.endUtterance());
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += threadCpuSeconds() - cpuStart;
    }
    const double iterations = double(state.iterations());
    state.counters["audio_s"] = audioSeconds;
    state.counters["real_time_factor"] = decodeSeconds / (audioSeconds * iterations);
    state.counters["x_real_time"] = audioSeconds * iterations / decodeSeconds;
    // The same by processor time: what decoding costs when the machine is not shared.
    state.counters["cpu_real_time_factor"] = cpuSeconds / (audioSeconds * iterations);
}

void LoadModel(benchmark::State &state, bool grammar)
{
    for (auto _ : state) {
        PocketSphinxDecoder decoder;
        QString error;
        if (!decoder.load(config(grammar), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
}

BENCHMARK_CAPTURE(Decode, dictation, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Decode, dictation_without_partials, false, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Decode, grammar, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadModel, dictation, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LoadModel, grammar, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
