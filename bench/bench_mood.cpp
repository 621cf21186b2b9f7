// The mood screen, the analytics sheet and the activity feed with a long history against a
// short one: 10,000 stored check-ins and a log of 100,000 activities against 10 and 100.
//
//   LoadServices/<check-ins>/<activities>: the mood service and the activity service built on
//       the stored data until both have read it; counters are the time the UI thread spent in
//       building them and the longest stretch it was away from its event loop meanwhile.
//   MoodScreenFirstFrame/...: the mood screen created in an offscreen window (services already
//       loaded) until its recent list is drawn; create_ms and first_frame_ms.
//   AnalyticsRecompute/...: everything the analytics sheet shows, computed once.
//   RecordActivity/...: one recorded activity (feed, counts, days, the log's write started);
//       max_ms is the longest single call.
//
// Own main: the screen needs a QGuiApplication.
//   bench_mood [--benchmark_filter=...]

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "screens/mood/mood_analytics_sheet_state.h"
#include "services/activity/activity_log.h"
#include "services/activity/activity_service.h"
#include "services/mood/mood_service.h"

#include "ui_stall.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>

// Imports the statically linked QML module, so that "import Vovedi" in the component data below
// can resolve.
Q_IMPORT_QML_PLUGIN(VovediPlugin)

namespace {

using namespace std::chrono;
using vovedi::bench::longestStallMs;

// A data folder holding `checkIns` mood check-ins (about three a day, up to now) and a log of
// `activities` activities (a few dozen a day), as the user would have them.
struct SeededData {
    QTemporaryDir dir;
    // `dir` is declared first, so its path exists by the time `paths` is built from it.
    vovedi::AppPaths paths = vovedi::AppPaths::underDirectory(dir.path());

    // Check-ins are spaced 8 hours apart going back from now, each minus 0 to 299 random minutes;
    // for example, i = 3 lands between 24 h and 28 h 59 min ago. Activities are spaced 40 minutes
    // apart, and the last one is 40 minutes before now.
    SeededData(int checkIns, int activities)
    {
        paths.ensureExist();
        vovedi::PreferenceStore store(paths.preferencesFile());
        // A fixed seed repeats the same scores, activities and notes on every run; only the
        // timestamps move, because they follow the current time.
        std::mt19937 random(42);
        const vovedi::LocalDateTime now = vovedi::LocalDateTime::fromQDateTime(QDateTime::currentDateTime());
        const QStringList words {QStringLiteral("Exercise"), QStringLiteral("Work"), QStringLiteral("Social"),
                QStringLiteral("Family"), QStringLiteral("Hobby"), QStringLiteral("Rest"), QStringLiteral("Other")};

        QStringList moods;
        moods.reserve(checkIns);
        for (int i = 0; i < checkIns; ++i) {
            vovedi::MoodEntry entry;
            // Ids descend from checkIns to 1 as i rises, so the newest check-in (i = 0) carries
            // the highest id.
            entry.id = checkIns - i;
            entry.score = 1 + static_cast<int>(random() % 10);
            entry.timestamp = now - hours(8) * i - minutes(static_cast<int>(random() % 300));
            // About two thirds of check-ins get an activity word, and about half of them get a
            // note.
            if (random() % 3 != 0)
                entry.activity = words[static_cast<qsizetype>(random() % words.size())];
            if (random() % 2 == 0)
                entry.notes = QStringLiteral("A day like many others, with its ups and downs.");
            moods.push_back(QString::fromStdString(entry.toMap().dump()));
        }
        store.setStringList(QString::fromLatin1(vovedi::MoodService::kStoreKey), moods);

        const QStringList types {QStringLiteral("meditation"), QStringLiteral("mood"), QStringLiteral("voice")};
        QStringList segment;
        int segmentIndex = 0;
        // Types cycle meditation, mood, voice, so "mood" falls on i % 3 == 1: 33 of 100 and 33,333
        // of 100,000, which is range(1) / 3 as LoadServices checks.
        for (int i = 0; i < activities; ++i) {
            const vovedi::AppActivity activity {types[i % 3], QStringLiteral("Mood Check-in"),
                    QStringLiteral("🙂 Good"), std::nullopt, now - minutes(40) * (activities - i)};
            segment.push_back(QString::fromStdString(activity.toMap().dump()));
            // A segment is written when it reaches kSegmentSize, and again at the last index for
            // any partial tail; keys are numbered from 0. With zero activities, no segment is
            // written.
            if (segment.size() == vovedi::ActivityLog::kSegmentSize || i == activities - 1) {
                store.setStringList(vovedi::ActivityLog::segmentKey(segmentIndex++), segment);
                segment.clear();
            }
        }
        // Writes the data to the file before the benchmarks open their own PreferenceStore on the
        // same path.
        store.flush();
    }
};

// One data folder per (check-ins, activities) pair, built on first request and kept for the life
// of the process, so every benchmark with the same pair reads the same files.
SeededData &seeded(int checkIns, int activities)
{
    static std::map<std::pair<int, int>, std::unique_ptr<SeededData>> data;
    // operator[] inserts an empty pointer on first use, which the check below then fills.
    auto &slot = data[{checkIns, activities}];
    if (!slot)
        slot = std::make_unique<SeededData>(checkIns, activities);
    return *slot;
}

double msSince(steady_clock::time_point start)
{
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

void LoadServices(benchmark::State &state)
{
    SeededData &data = seeded(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double buildMs = 0;
    double stallMs = 0;
    for (auto _ : state) {
        // A new store each iteration, so both services read from the file instead of from a store
        // already loaded.
        vovedi::PreferenceStore store(data.paths.preferencesFile());
        vovedi::RealClock clock;
        // Only the constructors are timed here; any loading that continues after them shows up in
        // the stall measured next.
        const auto start = steady_clock::now();
        vovedi::MoodService mood(store);
        vovedi::ActivityService activity(store, clock);
        buildMs += msSince(start);
        // The worst stall across all iterations is kept, not the average.
        stallMs = std::max(stallMs, longestStallMs([&] { return mood.isLoaded() && activity.isLogLoaded(); }));
        if (mood.entries().size() != state.range(0) || activity.countOf(QStringLiteral("mood")) != state.range(1) / 3)
            state.SkipWithError("the stored data was not read");
    }
    state.counters["build_ms"] = buildMs / static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = stallMs;
}

void MoodScreenFirstFrame(benchmark::State &state)
{
    SeededData &data = seeded(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double createMs = 0;
    double frameMs = 0;
    for (auto _ : state) {
        vovedi::AppServices services({data.paths});
        // Both services finish loading before the engine and screen exist, so the screen starts
        // from loaded data.
        QCoro::waitFor(services.get<vovedi::MoodService>().whenLoaded());
        QCoro::waitFor(services.get<vovedi::ActivityService>().whenLogLoaded());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        services.attachTo(engine);
        QQuickWindow window;
        window.resize(480, 1000);
        window.show();
        // The empty window is drawn first, and not counted.
        bool emptyDrawn = false;
        // The handle is kept so this connection can be dropped once the empty frame is seen,
        // leaving only the recent-list check on frameSwapped.
        const auto first = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { emptyDrawn = true; });
        longestStallMs([&] { return emptyDrawn; });
        QObject::disconnect(first);

        QQmlComponent component(&engine);
        component.setData("import Vovedi\nMoodTrackingScreen {}", QUrl());
        // first_frame_ms is measured from this same start, so it includes the creation time
        // counted in create_ms.
        const auto start = steady_clock::now();
        std::unique_ptr<QObject> screen(component.create());
        createMs += msSince(start);
        auto *item = qobject_cast<QQuickItem *>(screen.get());
        if (!item) {
            state.SkipWithError(qPrintable(component.errorString()));
            break;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        auto *recent = item->findChild<QObject *>(QStringLiteral("recentMoods"));
        // The wait target is min(5, check-ins): 5 in both sizes run here, since each has at least
        // 10 check-ins.
        const int expected = static_cast<int>(std::min<qint64>(5, state.range(0)));
        bool drawn = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                [&] { drawn = recent && recent->property("count").toInt() == expected; });
        longestStallMs([&] { return drawn; });
        frameMs += msSince(start);
        if (!drawn)
            state.SkipWithError("the recent list never showed");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["create_ms"] = createMs / n;
    state.counters["first_frame_ms"] = frameMs / n;
}

// The mood service is loaded once, outside the loop; each iteration times refresh() alone.
void AnalyticsRecompute(benchmark::State &state)
{
    SeededData &data = seeded(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    vovedi::PreferenceStore store(data.paths.preferencesFile());
    vovedi::MoodService mood(store);
    QCoro::waitFor(mood.whenLoaded());
    vovedi::RealClock clock;
    vovedi::ScreenClock screenClock(clock);
    vovedi::MoodAnalyticsSheetState sheet;
    // The sheet is given its clock and its mood service before the first refresh.
    sheet.setClock(&screenClock);
    sheet.setMood(&mood);
    for (auto _ : state) {
        sheet.refresh();
        benchmark::DoNotOptimize(sheet.chartPoints().size());
    }
    state.counters["chart_points"] = static_cast<double>(sheet.chartPoints().size());
}

void RecordActivity(benchmark::State &state)
{
    SeededData &data = seeded(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    vovedi::PreferenceStore store(data.paths.preferencesFile());
    vovedi::RealClock clock;
    vovedi::ActivityService activity(store, clock);
    QCoro::waitFor(activity.whenLogLoaded());
    double longest = 0;
    for (auto _ : state) {
        const auto start = steady_clock::now();
        activity.recordMoodEntry(QStringLiteral("Good"), QStringLiteral("🙂"));
        longest = std::max(longest, msSince(start));
        // The event loop runs outside the timing, so only the recordMoodEntry call itself is
        // counted.
        state.PauseTiming();
        // Let the writes land, as the event loop would between two taps.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = longest;
    // Waits for settled() after the loop, before the service and store go out of scope.
    QCoro::waitFor(activity.settled());
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    // Two argument pairs (check-ins, activities): 10 and 100, then 10,000 and 100,000.
    benchmark->Args({10, 100})->Args({10'000, 100'000});
}

BENCHMARK(LoadServices)->Apply(sizes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MoodScreenFirstFrame)->Apply(sizes)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(AnalyticsRecompute)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordActivity)->Apply(sizes)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is already set, so the window needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sets the style before any QML is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    // QGuiApplication takes its own arguments first; Initialize then takes the benchmark flags,
    // and anything left over makes the program exit with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
