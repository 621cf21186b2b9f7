// Export and import of a long-used profile: 10,000 journal entries, 10,000 check-ins and
// 100,000 chat messages (the goal: each under 5 s, memory bounded by streaming).
//
//   Export: the whole document written to a file; doc_mib is its size.
//   Import: that document into an empty folder (a new folder each time, made outside the timing).
//   Counters: cpu_s, the CPU time of every thread of the process per run (the writer threads
//   included; on a busy machine a truer figure than the wall time); peak_rss_mib, the process's peak resident
//   memory so far (it only grows, so each run's figure includes the profile built first: compare with
//   profile_rss_mib).
//
//   bench_data_export [--benchmark_filter=...]

#include "core/preference_store.h"
#include "models/chat_message.h"
#include "models/mood_entry.h"
#include "services/data/data_export.h"
#include "services/data/data_import.h"
#include "services/journal/database_file.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

double peakRssMib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

vovedi::LocalDateTime minutesAfterStart(qint64 minutes)
{
    return vovedi::LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000 + minutes * 60'000);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Profile {
    QTemporaryDir dir;
    vovedi::AppPaths paths = vovedi::AppPaths::underDirectory(dir.path());
    QString exported = dir.filePath(QStringLiteral("export.json"));
    double rssMib = 0;

    Profile()
    {
        paths.ensureExist();
        {
            vovedi::PreferenceStore store(paths.preferencesFile());
            QStringList chat;
            for (int i = 0; i < 100'000; ++i) {
                const vovedi::ChatMessage message {
                        QStringLiteral("Message %1: how the day went, what helped and what did not.").arg(i),
                        i % 2 == 0, minutesAfterStart(i)};
                chat.push_back(QString::fromStdString(message.toMap().dump()));
            }
            (void)store.setStringList(QStringLiteral("ai_chat_history"), chat);
            QStringList moods;
            for (int i = 0; i < 10'000; ++i) {
                vovedi::MoodEntry entry;
                entry.id = 10'000 - i;
                entry.score = i % 10 + 1;
                entry.notes = QStringLiteral("a note on check-in %1").arg(i);
                entry.timestamp = minutesAfterStart(10'000 - i);
                moods.push_back(QString::fromStdString(entry.toMap().dump()));
            }
            (void)store.setStringList(QStringLiteral("mood_entries"), moods);
            store.flush();
        }
        vovedi::DatabaseFile file(paths.databaseFile());
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            co_await file.submit([](vovedi::sqlite::Connection &db) {
                vovedi::sqlite::Transaction transaction(db);
                vovedi::sqlite::Statement insert(db,
                        "INSERT INTO journal_entries (title, content, createdAt, updatedAt, mood, tags) "
                        "VALUES (?1, ?2, ?3, ?3, 'calm', 'work,sleep')");
                for (int i = 0; i < 10'000; ++i) {
                    insert.reset();
                    insert.bind(1, QStringLiteral("Entry %1").arg(i))
                            .bind(2, QStringLiteral("A few paragraphs of the day. ").repeated(20))
                            .bind(3, minutesAfterStart(i).millisecondsSinceEpoch());
                    insert.step();
                }
                transaction.commit();
                return true;
            });
        }());
        rssMib = peakRssMib();
        vovedi::data::exportData(paths, exported);
    }
};

Profile &profile()
{
    static Profile built;
    return built;
}

void Export(benchmark::State &state)
{
    Profile &p = profile();
    const QString out = p.dir.filePath(QStringLiteral("again.json"));
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state)
        vovedi::data::exportData(p.paths, out);
    state.counters["cpu_s"] = (processCpuSeconds() - cpuBefore) / double(state.iterations());
    state.counters["doc_mib"] = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_mib"] = peakRssMib();
    state.counters["profile_rss_mib"] = p.rssMib;
}

void Import(benchmark::State &state)
{
    Profile &p = profile();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        vovedi::data::importData(vovedi::AppPaths::underDirectory(target->path()), p.exported,
                vovedi::data::ImportMode::intoEmptyFolder);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = (processCpuSeconds() - cpuBefore) / double(state.iterations());
    state.counters["peak_rss_mib"] = peakRssMib();
    state.counters["profile_rss_mib"] = p.rssMib;
}

} // namespace

BENCHMARK(Export)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->Iterations(3);
