// Start-up probe: runs the real application and an empty Material ApplicationWindow, each in a
// fresh process on the offscreen platform, and prints for both the milliseconds from process
// start to the first frame and the peak resident memory. The application starts on a data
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

// In the child: report the moment of the first frame of the first window, then quit.
void reportFirstFrame(QQuickWindow *window)
{
    QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                std::printf("%lld %ld\n", static_cast<long long>(wallClockMicroseconds()), peakResidentKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::SingleShotConnection);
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

int runChild(int argc, char **argv, bool realApp, const QString &dataDir, bool prepare)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    std::unique_ptr<vovedi::VovediApp> vovedi;
    QQmlApplicationEngine emptyEngine;
    QQuickWindow *window = nullptr;
    if (realApp) {
        vovedi = std::make_unique<vovedi::VovediApp>(
                vovedi::AppServices::Foundation {vovedi::AppPaths::underDirectory(dataDir)});
        QCoro::waitFor(vovedi->services().initialize());
        if (!vovedi->show())
            return 1;
        window = qobject_cast<QQuickWindow *>(vovedi->engine().rootObjects().first());
    } else {
        emptyEngine.loadData(
                "import QtQuick.Controls\nApplicationWindow { width: 480; height: 860; visible: true }");
        window = qobject_cast<QQuickWindow *>(emptyEngine.rootObjects().first());
    }
    if (!window)
        return 1;
    if (prepare)
        quitOnceTheFolderIsDecided(dataDir);
    else
        reportFirstFrame(window);
    return QGuiApplication::exec();
}

struct Sample {
    double milliseconds;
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
    long peak = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld", &frameAt, &peak) != 2)
        return std::nullopt;
    return Sample {static_cast<double>(frameAt - started) / 1000.0, peak};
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
    std::printf(
            "%-28s %14s %14s   (median of %d runs, offscreen)\n", "window", "first frame", "peak RSS", runs);
    for (const QString &kind : {QStringLiteral("empty"), QStringLiteral("app")}) {
        std::vector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            if (auto sample = measure(QCoreApplication::applicationFilePath(), kind, data.path()))
                samples.push_back(*sample);
        }
        if (samples.empty()) {
            std::printf("%-28s failed to start\n", qPrintable(kind));
            return 1;
        }
        std::sort(samples.begin(), samples.end(),
                [](auto a, auto b) { return a.milliseconds < b.milliseconds; });
        const Sample median = samples[samples.size() / 2];
        long peak = 0;
        for (const Sample &s : samples)
            peak = std::max(peak, s.peakKiB);
        std::printf("%-28s %11.1f ms %10.1f MiB\n",
                kind == QStringLiteral("app") ? "Vovedi" : "empty Material window", median.milliseconds,
                static_cast<double>(peak) / 1024.0);
    }
    return 0;
}
