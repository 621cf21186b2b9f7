// Start-up probe: runs the real application and an empty Material ApplicationWindow, each in a
// fresh process on the offscreen platform, and prints for both the milliseconds from process
// start to the first frame and to the first frame that shows the first screen (the unlock
// screen), and the peak resident memory until then. The application starts on a data
// folder that one earlier run has set up, as a returning user's does.
//
//   startup_probe [--runs N]

#include "app/vovedi_app.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(VovediPlugin)

namespace {

qint64 wallClockMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: report the moments of the first frame and of the first frame that shows the
// access gate's screen (the same frame for a window without a gate) and the peak memory, then
// quit. Both are watched on the render thread: the screen is looked for while the scene is
// synchronised, when the UI thread waits, and the frame counts once it is swapped.
void reportFirstFrames(QQuickWindow *window)
{
    struct Watch {
        long long firstFrameAt = 0;
        bool syncedScreen = false;
        bool reported = false;
    };
    auto watch = std::make_shared<Watch>();
    QObject *gateLoader = window->findChild<QObject *>(QStringLiteral("gateLoader"));
    QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [watch, gateLoader] {
                if (!gateLoader || gateLoader->property("item").value<QObject *>())
                    watch->syncedScreen = true;
            },
            Qt::DirectConnection);
    QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [watch] {
                const long long now = wallClockMicroseconds();
                if (watch->firstFrameAt == 0)
                    watch->firstFrameAt = now;
                if (!watch->syncedScreen || watch->reported)
                    return;
                watch->reported = true;
                std::printf("%lld %lld %ld\n", watch->firstFrameAt, now, peakResidentKiB());
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
}

// In the child that prepares the data folder: the first run on a folder decides where its
// secrets live (a keychain probe over D-Bus) after the first frame; the measured runs are of a
// returning user's start, so this one waits until that choice is kept.
void quitOnceTheFolderIsDecided(const QString &dataDir)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [dataDir, started = QDateTime::currentDateTime()] {
        QFile folder(dataDir + QStringLiteral("/secure_store_folder.json"));
        const bool decided = folder.open(QIODevice::ReadOnly) && folder.readAll().contains("\"store\"");
        if (decided || started.secsTo(QDateTime::currentDateTime()) > 10)
            QCoreApplication::exit(0);
    });
    poll->start(50);
}

// With VOVEDI_PROBE_PHASES set, the child also tells on stderr when each step of its start ended.
void phase(const char *name)
{
    static const bool wanted = qEnvironmentVariableIsSet("VOVEDI_PROBE_PHASES");
    if (wanted)
        std::fprintf(stderr, "phase %s %lld\n", name, static_cast<long long>(wallClockMicroseconds()));
}

int runChild(int argc, char **argv, bool realApp, const QString &dataDir, bool prepare)
{
    phase("main");
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    phase("application");
    std::unique_ptr<vovedi::VovediApp> vovedi;
    std::unique_ptr<QQmlApplicationEngine> emptyEngine; // only for the empty window
    QQuickWindow *window = nullptr;
    if (realApp) {
        vovedi = std::make_unique<vovedi::VovediApp>(
                vovedi::AppServices::Foundation {vovedi::AppPaths::underDirectory(dataDir)});
        phase("services built");
        QCoro::waitFor(vovedi->services().initialize());
        phase("services initialized");
        if (!vovedi->show())
            return 1;
        phase("window created");
        window = vovedi->window();
    } else {
        emptyEngine = std::make_unique<QQmlApplicationEngine>();
        emptyEngine->loadData(
                "import QtQuick.Controls\nApplicationWindow { width: 480; height: 860; visible: true }");
        window = qobject_cast<QQuickWindow *>(emptyEngine->rootObjects().first());
        phase("window created");
    }
    if (!window)
        return 1;
    if (prepare)
        quitOnceTheFolderIsDecided(dataDir);
    else
        reportFirstFrames(window);
    return QGuiApplication::exec();
}

struct Sample {
    double milliseconds;       // to the first frame
    double screenMilliseconds; // to the first frame with the first screen
    long peakKiB;
};

std::optional<Sample> measure(const QString &self, const QString &kind, const QString &dataDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    const qint64 started = wallClockMicroseconds();
    child.start(self, {QStringLiteral("--child"), kind, dataDir});
    if (!child.waitForFinished(60'000) || child.exitCode() != 0)
        return std::nullopt;
    long long frameAt = 0;
    long long screenAt = 0;
    long peak = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lld %lld %ld", &frameAt, &screenAt, &peak) != 3)
        return std::nullopt;
    return Sample {static_cast<double>(frameAt - started) / 1000.0, static_cast<double>(screenAt - started) / 1000.0,
            peak};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, qstrcmp(argv[2], "empty") != 0,
                argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString(), qstrcmp(argv[2], "prepare") == 0);

    QCoreApplication app(argc, argv);
    int runs = 5;
    if (argc >= 3 && qstrcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));

    QTemporaryDir data;
    {
        QProcess prepare;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        prepare.setProcessEnvironment(env);
        prepare.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("prepare"), data.path()});
        prepare.waitForFinished(30'000);
    }
    std::printf("%-24s %12s %14s %11s   (median of %d runs, offscreen)\n", "window", "first frame",
            "first screen", "peak RSS", runs);
    // The two kinds take turns, so that a change in the machine's load falls on both alike.
    const QStringList kinds {QStringLiteral("empty"), QStringLiteral("app")};
    std::vector<std::vector<Sample>> samplesOf(kinds.size());
    for (int i = 0; i < runs; ++i) {
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            if (auto sample = measure(QCoreApplication::applicationFilePath(), kinds[k], data.path()))
                samplesOf[k].push_back(*sample);
        }
    }
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const std::vector<Sample> &samples = samplesOf[k];
        if (samples.empty()) {
            std::printf("%-24s failed to start\n", qPrintable(kinds[k]));
            return 1;
        }
        const auto median = [&samples](double Sample::*figure) {
            std::vector<double> values;
            for (const Sample &sample : samples)
                values.push_back(sample.*figure);
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        long peak = 0;
        for (const Sample &s : samples)
            peak = std::max(peak, s.peakKiB);
        std::printf("%-24s %9.1f ms %11.1f ms %7.1f MiB\n",
                kinds[k] == QStringLiteral("app") ? "Vovedi" : "empty Material window", median(&Sample::milliseconds),
                median(&Sample::screenMilliseconds), static_cast<double>(peak) / 1024.0);
    }
    return 0;
}
