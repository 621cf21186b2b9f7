#pragma once

// Restoring a snapshot. No file is swapped under running services: the running application
// only asks for a restore (a small request file in backups/) and restarts; the next start
// carries it out before any store is opened. The data being replaced is first taken as a
// snapshot of its own ("before restore"), so a restore can be undone by restoring that one.
//
// Carrying out a request survives being killed at any moment: the request stays until the
// last file is in place, and a start that finds it again finishes the same restore (the
// snapshot of the replaced data is taken only once). Every function blocks on file work.

#include "core/local_date_time.h"
#include "platform/app_paths.h"
#include "services/backup/backup_snapshots.h"

#include <QString>

#include <optional>

namespace vovedi::backup {

// Asks the next start to restore the snapshot of that folder name. Throws std::runtime_error
// when there is no such snapshot or the request cannot be written.
void requestRestore(const AppPaths &paths, const QString &snapshotName);

// Whether a restore is waiting for the next start.
[[nodiscard]] bool restorePending(const AppPaths &paths);

struct RestoreOutcome {
    LocalDateTime restoredFrom;   // when the restored snapshot was taken
    QString beforeRestoreName;    // the snapshot of the data it replaced
    QString error;                // empty when the restore was carried out
    bool partly = false;          // with an error: some live files were already replaced
    // One or two sentences for the user.
    [[nodiscard]] QString notice() const;
};

// Carries out a waiting request, if there is one; call it after the data folder is claimed and
// before any store is opened. A restore that cannot be done leaves the live data as it was,
// drops the request and says why in its outcome.
std::optional<RestoreOutcome> applyPendingRestore(const AppPaths &paths, LocalDateTime now);

} // namespace vovedi::backup
