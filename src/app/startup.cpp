#include "app/startup.h"

#include "core/logging.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vovedi {
namespace {

// Creates, writes and removes a file of its own in the folder: a folder the process cannot
// save in would lose every change the user makes, so it is found out before anything opens.
// Returns the system's reason, or nothing when the folder takes new files.
QString cannotWriteIn(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(
            folder + QStringLiteral("/.vovedi-write-check-") + QString::number(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool written = ::write(fd, "x", 1) == 1;
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return written ? QString() : QString::fromLocal8Bit(std::strerror(writeError));
}

} // namespace

std::unique_ptr<DataDirLock> claimDataFolder(const AppPaths &paths, std::FILE *err)
{
    restrictNewFileModes();
    const auto stop = [err](const QString &line) {
        std::fprintf(err, "%s\n", qPrintable(line));
        std::fflush(err);
        return std::unique_ptr<DataDirLock>();
    };
    if (!QDir().mkpath(paths.dataDir))
        return stop(QStringLiteral("Cannot create the data folder ") + QDir(paths.dataDir).absolutePath());
    auto lock = std::make_unique<DataDirLock>(paths.dataDir);
    if (lock->isHeldElsewhere())
        return stop(lock->explanation());
    if (const QString why = cannotWriteIn(paths.dataDir); !why.isEmpty())
        return stop(QStringLiteral("Cannot save in the data folder %1 (%2). Vovedi keeps everything "
                                   "you write there: make the folder writable, or choose another "
                                   "one with --data-dir, and start again.")
                            .arg(QDir(paths.dataDir).absolutePath(), why));
    if (!lock->isHeld())
        return stop(lock->explanation());
    for (const QString &failure : paths.makePrivate())
        qCWarning(lcApp).noquote() << QStringLiteral("Could not make private: ") + failure;
    return lock;
}

QCoro::Task<void> runGuardedStartup(std::vector<StartupStep> steps)
{
    try {
        for (const StartupStep &step : steps)
            co_await step();
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error initializing services: ")
                        + QString::fromUtf8(error.what());
    }
}

} // namespace vovedi
