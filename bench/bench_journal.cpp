// The journal with 10,000 entries.
//
//   ReadAllVsPlainSelect: getJournalEntries() (the database's thread, the records, the hand
//       back to the calling thread) against a plain SQLite select of the same rows, read
//       column by column, in the same run. Counter "ratio" is the first over the second.
//   Search/<query>: searchJournalEntries() until the records are back on the calling thread.
//   ScreenSearch/<query>: what the journal screen does, holding every entry already: the
//       matching ids from the index, back on the calling thread, then the held list filtered.
//   OpenJournalTab: the journal screen created in an offscreen window until its list shows
//       the entries; counters are the time spent creating the screen and the longest stretch
//       the UI thread was away from its event loop from then until the list was drawn.
//
// Own main: the screen needs a QGuiApplication (the shared benchmark main makes a core one).
//   bench_journal [--benchmark_filter=...]

#include "app/app_services.h"
#include "services/journal/database_service.h"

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
#include <memory>
#include <random>

Q_IMPORT_QML_PLUGIN(VovediPlugin)

namespace {

using namespace std::chrono;
using vovedi::bench::longestStallMs;

constexpr int kEntries = 10'000;

// Made-up words in the shape of a diary: a common core and a long tail.
QStringList vocabulary()
{
    QStringList words {QStringLiteral("morning"), QStringLiteral("walk"), QStringLiteral("rain"),
            QStringLiteral("work"), QStringLiteral("tired"), QStringLiteral("friend"),
            QStringLiteral("sleep"), QStringLiteral("coffee"), QStringLiteral("the"), QStringLiteral("and"),
            QStringLiteral("today"), QStringLiteral("felt"), QStringLiteral("better"),
            QStringLiteral("river"), QStringLiteral("family")};
    std::mt19937 random(7);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    while (words.size() < 3000) {
        QString word;
        const int length = 3 + static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i)
            word += letters[static_cast<int>(random() % 26)];
        words.push_back(word);
    }
    return words;
}

// QCoro::waitFor copies what it waits for; a database job is awaited where it stands.
template<typename T> QCoro::Task<T> finished(vovedi::DatabaseJob<T> job)
{
    co_return co_await std::move(job);
}

// A database of kEntries entries in a temporary data folder, as the user would have them.
struct SeededData {
    QTemporaryDir dir;
    vovedi::AppPaths paths = vovedi::AppPaths::underDirectory(dir.path());

    SeededData()
    {
        paths.ensureExist();
        vovedi::DatabaseFile file(paths.databaseFile());
        QCoro::waitFor(finished(file.submit([](vovedi::sqlite::Connection &db) {
            const QStringList words = vocabulary();
            const QStringList moods {QStringLiteral("Happy"), QStringLiteral("Sad"), QStringLiteral("Calm"),
                    QStringLiteral("Grateful")};
            std::mt19937 random(42);
            auto pick = [&](int lowWords, int highWords) {
                QStringList chosen;
                const int count = lowWords + static_cast<int>(random() % (highWords - lowWords + 1));
                for (int i = 0; i < count; ++i) {
                    // Common words far more often than the tail.
                    const auto index = random() % 4 == 0 ? random() % 15 : random() % words.size();
                    chosen.push_back(words[static_cast<qsizetype>(index)]);
                }
                return chosen.join(QLatin1Char(' '));
            };
            vovedi::sqlite::Transaction transaction(db);
            vovedi::sqlite::Statement insert(db,
                    "INSERT INTO journal_entries (title, content, createdAt, updatedAt, mood, tags) "
                    "VALUES (?1, ?2, ?3, ?3, ?4, ?5)");
            const qint64 start = 1'700'000'000'000;
            for (int i = 0; i < kEntries; ++i) {
                insert.reset();
                insert.bind(1, pick(2, 6)).bind(2, pick(40, 120)).bind(3, start + qint64(i) * 3'600'000);
                if (random() % 10 < 7)
                    insert.bind(4, moods[static_cast<qsizetype>(random() % moods.size())]);
                else
                    insert.bindNull(4);
                insert.bind(5, random() % 3 == 0 ? QStringLiteral("sleep,work") : QString());
                insert.step();
            }
            transaction.commit();
            return true;
        })));
    }
};

SeededData &seeded()
{
    static SeededData data;
    return data;
}

double plainSelectMs(const QString &path)
{
    const auto start = steady_clock::now();
    vovedi::sqlite::Connection db(path);
    vovedi::sqlite::Statement rows(db,
            "SELECT id, title, content, createdAt, updatedAt, mood, tags FROM journal_entries "
            "ORDER BY createdAt DESC");
    qint64 sum = 0;
    while (rows.step()) {
        sum += rows.columnInt(0) + rows.columnInt(3) + rows.columnInt(4);
        for (int c : {1, 2, 5, 6})
            sum += static_cast<qint64>(rows.columnBytes(c).size());
    }
    benchmark::DoNotOptimize(sum);
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

void ReadAllVsPlainSelect(benchmark::State &state)
{
    SeededData &data = seeded();
    vovedi::DatabaseFile file(data.paths.databaseFile());
    vovedi::DatabaseService service(file);
    QCoro::waitFor(vovedi::DatabaseService::initialize(file));
    double serviceMs = 0;
    double plainMs = 0;
    for (auto _ : state) {
        const auto start = steady_clock::now();
        const QList<vovedi::JournalEntry> entries = QCoro::waitFor(service.getJournalEntries());
        serviceMs += duration<double, std::milli>(steady_clock::now() - start).count();
        if (entries.size() != kEntries)
            state.SkipWithError("wrong number of entries");
        plainMs += plainSelectMs(data.paths.databaseFile());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["service_ms"] = serviceMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = serviceMs / plainMs;
}
BENCHMARK(ReadAllVsPlainSelect)->Iterations(20)->Unit(benchmark::kMillisecond);

void Search(benchmark::State &state, const char *query)
{
    SeededData &data = seeded();
    vovedi::DatabaseFile file(data.paths.databaseFile());
    vovedi::DatabaseService service(file);
    QCoro::waitFor(vovedi::DatabaseService::initialize(file));
    qsizetype found = 0;
    for (auto _ : state)
        found = QCoro::waitFor(service.searchJournalEntries(QString::fromUtf8(query))).size();
    state.counters["found"] = static_cast<double>(found);
}
void ScreenSearch(benchmark::State &state, const char *query)
{
    SeededData &data = seeded();
    vovedi::DatabaseFile file(data.paths.databaseFile());
    vovedi::DatabaseService service(file);
    QCoro::waitFor(vovedi::DatabaseService::initialize(file));
    const QList<vovedi::JournalEntry> all = QCoro::waitFor(service.getJournalEntries());
    qsizetype found = 0;
    for (auto _ : state) {
        const QSet<qint64> ids = QCoro::waitFor(service.searchJournalEntryIds(QString::fromUtf8(query)));
        QList<vovedi::JournalEntry> shown;
        for (const vovedi::JournalEntry &entry : all)
            if (ids.contains(*entry.id))
                shown.push_back(entry);
        found = shown.size();
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(ScreenSearch, one_word, "river")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScreenSearch, two_prefixes, "walk mor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScreenSearch, one_letter, "q")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScreenSearch, no_match, "zzzzzz")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Search, one_word, "river")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, two_prefixes, "walk mor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, one_letter, "q")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, no_match, "zzzzzz")->Unit(benchmark::kMillisecond);

void OpenJournalTab(benchmark::State &state)
{
    SeededData &data = seeded();
    double createMs = 0;
    double stallMs = 0;
    for (auto _ : state) {
        vovedi::AppServices services({data.paths});
        QCoro::waitFor(services.initialize());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        services.attachTo(engine);
        QQuickWindow window;
        window.resize(480, 860);
        window.show();

        QQmlComponent component(&engine);
        component.setData("import Vovedi\nJournalScreen {}", QUrl());
        const auto start = steady_clock::now();
        std::unique_ptr<QObject> screen(component.create());
        createMs += duration<double, std::milli>(steady_clock::now() - start).count();
        auto *item = qobject_cast<QQuickItem *>(screen.get());
        if (!item) {
            state.SkipWithError(qPrintable(component.errorString()));
            break;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        auto *list = item->findChild<QQuickItem *>(QStringLiteral("journalList"));
        bool drawn = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                [&] { drawn = list && list->isVisible() && list->property("count").toInt() == kEntries; });
        stallMs = std::max(stallMs, longestStallMs([&] { return drawn; }, 10'000));
        if (!drawn)
            state.SkipWithError("the list never showed the entries");
    }
    state.counters["create_ms"] = createMs / static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = stallMs;
}
BENCHMARK(OpenJournalTab)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
