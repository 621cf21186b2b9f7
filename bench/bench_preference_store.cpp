// What a large write costs the UI thread, and how long it takes to reach the file.
//
//   UiThreadWrite/<MB>: time inside setString() on the calling thread.
//   DurableWrite/<MB>:  setString() plus flush(), i.e. until the value is in the file.
//   ListAppend/<items>: one item added to a list of that many, until it is in the file; the
//                       counter bytes_per_append is what the process wrote to disk for it (the
//                       WAL, and the database at checkpoints), from /proc/self/io.
//   WholeValueAppend/<items>: the same with the list stored as one JSON text, as the store kept
//                       lists before they had rows of their own: the figure to compare with.

#include "core/preference_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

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

// Bytes this process has handed to write() so far, every thread included.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// One chat message as the chat history stores it, about 150 bytes.
QString chatRecord(int i)
{
    return QStringLiteral(R"({"text":"Message %1: I keep thinking about what happened at work today and it worries me.","isUser":true,"timestamp":"2026-01-05T09:00:00.000"})")
            .arg(i);
}

QStringList chatHistory(int items)
{
    QStringList list;
    list.reserve(items);
    for (int i = 0; i < items; ++i)
        list.push_back(chatRecord(i));
    return list;
}

void ListAppend(benchmark::State &state)
{
    QTemporaryDir dir;
    vovedi::PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    QStringList list = chatHistory(static_cast<int>(state.range(0)));
    store.setStringList(QStringLiteral("ai_chat_history"), list);
    store.flush();
    const qint64 start = bytesWritten();
    for (auto _ : state) {
        list.push_back(chatRecord(static_cast<int>(list.size())));
        store.setStringList(QStringLiteral("ai_chat_history"), list);
        store.flush();
    }
    state.counters["bytes_per_append"]
            = static_cast<double>(bytesWritten() - start) / static_cast<double>(state.iterations());
}
BENCHMARK(ListAppend)->Arg(20'000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void WholeValueAppend(benchmark::State &state)
{
    QTemporaryDir dir;
    vovedi::PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    QStringList list = chatHistory(static_cast<int>(state.range(0)));
    const auto asOneText = [&] {
        auto array = nlohmann::json::array();
        for (const QString &item : list)
            array.push_back(item.toStdString());
        return QString::fromStdString(array.dump());
    };
    store.setString(QStringLiteral("ai_chat_history"), asOneText());
    store.flush();
    const qint64 start = bytesWritten();
    for (auto _ : state) {
        list.push_back(chatRecord(static_cast<int>(list.size())));
        store.setString(QStringLiteral("ai_chat_history"), asOneText());
        store.flush();
    }
    state.counters["bytes_per_append"]
            = static_cast<double>(bytesWritten() - start) / static_cast<double>(state.iterations());
}
BENCHMARK(WholeValueAppend)->Arg(20'000)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
