#include "app/startup.h"

#include "core/logging.h"
#include "platform/private_files.h"

#include <QDir>

namespace vovedi {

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
