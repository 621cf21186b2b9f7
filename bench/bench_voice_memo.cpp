// What a voice memo costs: one minute recorded from the default microphone into an Ogg/Opus
// file, as the voice tab records it.
//
//   cpu_percent_of_core: processor time of the recording (capture and encoding) per second
//                        of audio, as a percentage of one core (the feeding thread's own
//                        time is left out). Target: under 5.
//   kib_per_minute:      the size of the file per minute of audio. Target: under 1024.
//
// Runs in real time against the pipe microphone of the private sound server:
//   tests/audio/with_pulseaudio.sh build/bench/bench_voice_memo
// The microphone is fed a varying tone with noise at the pace of a live input.

#include "platform/opus_file_recorder.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <ctime>

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// 100 ms of a voice-like signal: a wandering pitch with overtones and a little noise.
QByteArray chunk(qint64 index)
{
    QByteArray bytes(3200, '\0');
    auto *samples = reinterpret_cast<qint16 *>(bytes.data());
    quint32 noise = quint32(index) * 2654435761u + 1;
    for (int i = 0; i < 1600; ++i) {
        const double t = double(index * 1600 + i) / 16000.0;
        const double pitch = 140.0 + 40.0 * std::sin(t * 1.3);
        const double envelope = 0.5 + 0.5 * std::sin(t * 4.0);
        double value = 0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
            value += std::sin(2 * M_PI * pitch * harmonic * t) / harmonic;
        noise = noise * 1664525u + 1013904223u;
        value = value * envelope * 6000.0 + double(int(noise >> 20) - 2048);
        samples[i] = qint16(std::clamp(value, -32000.0, 32000.0));
    }
    return bytes;
}

void RecordOneMinute(benchmark::State &state)
{
    const QByteArray fifo = qgetenv("VOVEDI_TEST_MIC_FIFO");
    if (fifo.isEmpty()) {
        state.SkipWithError("run under tests/audio/with_pulseaudio.sh (the pipe microphone)");
        return;
    }
    constexpr int kSeconds = 60;
    QTemporaryDir dir;
    for (auto _ : state) {
        std::atomic<bool> feeding = true;
        std::atomic<double> feederCpu = 0;
        std::thread feeder([&] {
            QFile pipe(QString::fromLocal8Bit(fifo));
            if (!pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return;
            const auto start = std::chrono::steady_clock::now();
            for (qint64 i = 0; feeding; ++i) {
                pipe.write(chunk(i));
                std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (i + 1)));
            }
            feederCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        });

        const QString path = dir.filePath(QStringLiteral("memo.opus"));
        vovedi::OpusFileRecorder recorder;
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        if (!recorder.start(path)) {
            feeding = false;
            feeder.join();
            state.SkipWithError(recorder.errorString().toStdString().c_str());
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const auto length = recorder.stop();
        feeding = false;
        feeder.join();
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - feederCpu;

        const double audioSeconds = length ? double(length->count()) / 1000.0 : 0.0;
        state.counters["audio_seconds"] = audioSeconds;
        state.counters["cpu_percent_of_core"] = audioSeconds > 0 ? 100.0 * cpu / audioSeconds : 0.0;
        state.counters["kib_per_minute"]
                = audioSeconds > 0 ? double(QFileInfo(path).size()) / 1024.0 * 60.0 / audioSeconds : 0.0;
    }
}
BENCHMARK(RecordOneMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
