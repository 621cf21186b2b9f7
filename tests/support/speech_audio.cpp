#include "speech_audio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace vovedi::test {
namespace {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}

} // namespace

bool canSynthesizeSpeech()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

bool synthesizeSpeech(
        const QString &sentence, const QString &wavPath, double leadingSilence, double trailingSilence)
{
    QTemporaryDir work;
    const QString raw = work.filePath(QStringLiteral("raw.wav"));
    return runTool(QStringLiteral("espeak-ng"),
                   {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), raw, sentence})
            && runTool(QStringLiteral("sox"),
                    {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), wavPath,
                            QStringLiteral("pad"), QString::number(leadingSilence),
                            QString::number(trailingSilence)})
            && QFile::exists(wavPath);
}

bool processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace vovedi::test
