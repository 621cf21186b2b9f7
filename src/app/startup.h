#pragma once

// Start-up. Before anything else, the process makes its data folder its own (claimDataFolder);
// then the guarded block: steps run one after another; the first that fails ends the block
// with one log line, and start-up goes on without the steps after it.

#include "platform/app_paths.h"
#include "platform/data_dir_lock.h"

#include <QCoroTask>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace vovedi {

// Run before any store is opened, by every executable that opens one: from here on new files
// are the user's alone; the data folder is created and locked for this process; what it
// already holds is made private. Returns the lock, to be kept for the life of the process, or
// nullptr after one line to `err` that says why the process must stop (another one holds the
// folder, or it cannot be made, written to or locked), having written nothing.
[[nodiscard]] std::unique_ptr<DataDirLock> claimDataFolder(const AppPaths &paths, std::FILE *err = stderr);

using StartupStep = std::function<QCoro::Task<void>()>;

QCoro::Task<void> runGuardedStartup(std::vector<StartupStep> steps);

} // namespace vovedi
