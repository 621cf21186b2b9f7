// What a large write costs the UI thread, and how long it takes to reach the file.
//
//   UiThreadWrite/<MB>: time inside setString() on the calling thread.
//   DurableWrite/<MB>:  setString() plus flush(), i.e. until the value is in the file.

#include "core/preference_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString textOfMegabytes(int megabytes, int variant)
{
    // ASCII, so one character is one byte in the file.
    return QString(megabytes * 1024 * 1024, QChar(u'a' + variant % 26));
}

void UiThreadWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    vovedi::PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    const QString values[] = {textOfMegabytes(static_cast<int>(state.range(0)), 0),
            textOfMegabytes(static_cast<int>(state.range(0)), 1)};
    int i = 0;
    for (auto _ : state) {
        store.setString(QStringLiteral("history"), values[i++ % 2]);
        state.PauseTiming();
        store.flush(); // the next write starts from an idle writer, as a save after each exchange would
        state.ResumeTiming();
    }
}
BENCHMARK(UiThreadWrite)->Arg(1)->Arg(20)->Iterations(40)->Unit(benchmark::kMicrosecond);

void DurableWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    vovedi::PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    const QString values[] = {textOfMegabytes(static_cast<int>(state.range(0)), 0),
            textOfMegabytes(static_cast<int>(state.range(0)), 1)};
    int i = 0;
    for (auto _ : state) {
        store.setString(QStringLiteral("history"), values[i++ % 2]);
        store.flush();
    }
}
BENCHMARK(DurableWrite)->Arg(1)->Arg(20)->Iterations(20)->Unit(benchmark::kMillisecond);

void ReopenWithLargeValue(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.sqlite"));
    {
        vovedi::PreferenceStore store(file);
        store.setString(QStringLiteral("history"), textOfMegabytes(static_cast<int>(state.range(0)), 0));
    }
    for (auto _ : state) {
        vovedi::PreferenceStore store(file);
        benchmark::DoNotOptimize(store.contains(QStringLiteral("history")));
    }
}
BENCHMARK(ReopenWithLargeValue)->Arg(1)->Arg(20)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
