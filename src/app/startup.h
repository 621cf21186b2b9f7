#pragma once

// The guarded block of start-up: steps run one after another; the first that fails ends the
// block with one log line, and start-up goes on without the steps after it.

#include <QCoroTask>

#include <functional>
#include <vector>

namespace vovedi {

using StartupStep = std::function<QCoro::Task<void>()>;

QCoro::Task<void> runGuardedStartup(std::vector<StartupStep> steps);

} // namespace vovedi
