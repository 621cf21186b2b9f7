// What one reply of the offline companion costs the UI thread as the stored history grows.
//
// BM_GetResponse/N: one LocalAiService::getResponse with N exchanges already stored, from the
//   message to the reply, including recording the exchange, updating the profile and handing
//   the four values to the preference store. The store's writer thread writes them meanwhile;
//   its work is not on the UI thread and not in the figure. Each iteration adds one exchange.
// BM_LoadLearnedData/N: the first initialize with N stored exchanges (decoded off the UI thread).
// BM_WholeHistoryDump/N: for reference, what encoding the whole history as JSON costs, the work
//   a save did on the UI thread before the history was kept as shared pieces.
//
// Run: build/bench/bench_reply_engine --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "services/companion/learning_ai_service.h"
#include "services/companion/local_ai_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

const QString kHistoryKey = QStringLiteral("learning_conversation_history");

const char *const kMessages[] = {"I feel so stressed at work", "hello", "my anxiety is back", "what are you?",
        "I need therapy", "tell me about your day"};

// A history as a long-time user would have it: everyday messages and replies of 100 to 300
// characters.
Json storedHistory(int count)
{
    Json history = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string message = std::string(kMessages[i % 6]) + " (" + std::to_string(i) + ")";
        const std::string reply(100 + (i * 37) % 200, 'r');
        Json record = Json::object();
        record["timestamp"] = "2025-06-01T08:00:00.000";
        record["user_message"] = message;
        record["ai_response"] = reply;
        record["user_feedback"] = nullptr;
        record["message_length"] = message.size();
        record["response_length"] = reply.size();
        history.push_back(std::move(record));
    }
    return history;
}

// A store file holding `count` exchanges.
void prepareStore(const QString &file, int count)
{
    vovedi::PreferenceStore store(file);
    store.setString(kHistoryKey, QString::fromStdString(storedHistory(count).dump()));
    store.setString(QStringLiteral("learning_topic_preferences"),
            QStringLiteral(R"({"work":%1,"stress":%1,"anxiety":%1})").arg(count / 6));
    store.setString(QStringLiteral("learning_response_patterns"),
            QStringLiteral(R"({"general":[],"greeting":[],"question":[]})"));
    store.flush();
}

QCoro::Task<void> storeResult(QString &into, QCoro::Task<QString> task)
{
    into = co_await std::move(task);
}

template<typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void BM_GetResponse(benchmark::State &state)
{
    const int stored = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.sqlite"));
    prepareStore(file, stored);

    vovedi::PreferenceStore store(file);
    vovedi::ManualClock clock;
    vovedi::SeededRandom random(1);
    vovedi::LearningAiService learning(store, clock);
    vovedi::LocalAiService engine(learning, clock, random);
    await(engine.initialize());

    int turn = 0;
    QString reply;
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Once initialised, a reply never waits: the task is finished when it returns.
        auto task = storeResult(reply, engine.getResponse(QString::fromUtf8(kMessages[turn++ % 6])));
        const auto end = std::chrono::steady_clock::now();
        if (!task.isReady())
            state.SkipWithError("getResponse waited");
        benchmark::DoNotOptimize(reply);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // Between messages the UI thread delivers the store's write completions.
        QCoreApplication::processEvents();
        clock.advance(1300ms);
    }
    // The mean suffers from the machine's other work preempting this thread; the median does not.
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["stored"] = static_cast<double>(learning.history().size());
    store.flush();
}
BENCHMARK(BM_GetResponse)
        ->Arg(0)
        ->Arg(1'000)
        ->Arg(10'000)
        ->Arg(100'000)
        ->Iterations(2000)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

void BM_LoadLearnedData(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.sqlite"));
    prepareStore(file, static_cast<int>(state.range(0)));
    vovedi::PreferenceStore store(file);
    vovedi::ManualClock clock;
    for (auto _ : state) {
        vovedi::LearningAiService learning(store, clock);
        benchmark::DoNotOptimize(await(learning.initialize()));
    }
}
BENCHMARK(BM_LoadLearnedData)
        ->Arg(1'000)
        ->Arg(10'000)
        ->Arg(100'000)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

void BM_WholeHistoryDump(benchmark::State &state)
{
    const Json history = storedHistory(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(history.dump());
}
BENCHMARK(BM_WholeHistoryDump)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
