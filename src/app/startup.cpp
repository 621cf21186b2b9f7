#include "app/startup.h"

#include "core/logging.h"

namespace vovedi {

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
