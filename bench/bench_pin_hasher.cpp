// What checking a PIN costs: one Argon2id hash or verification with the interactive limits
// the application uses (on a pool thread, awaited from the calling one), and with the
// minimal limits the tests use.

#include "services/access/pin_hasher.h"

#include <QCoroTask>

#include <benchmark/benchmark.h>

namespace {

using vovedi::PinHasher;

PinHasher::Limits limitsFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? PinHasher::Limits::interactive() : PinHasher::Limits::minimalForTestsOnly();
}

void Hash(benchmark::State &state)
{
    const PinHasher hasher(limitsFor(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(hasher.hash(QStringLiteral("135790"))));
    state.SetLabel(state.range(0) == 0 ? "interactive" : "tests only");
}
BENCHMARK(Hash)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Verify(benchmark::State &state)
{
    const PinHasher hasher(limitsFor(state));
    const QString hash = QCoro::waitFor(hasher.hash(QStringLiteral("135790")));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(hasher.verify(hash, QStringLiteral("135791"))));
    state.SetLabel(state.range(0) == 0 ? "interactive" : "tests only");
}
BENCHMARK(Verify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
