#pragma once

// Verified snapshots of the data folder's databases (the preferences and the journal; the
// secure store is never copied) in <data>/backups/<yyyy-MM-dd_HHmmss>/, at most one a day,
// the newest seven kept. A snapshot is copied with SQLite's online backup (consistent while
// the application writes), checked with `PRAGMA integrity_check`, and only then moved into
// place under its final name: a folder in backups/ is always a whole, readable snapshot. A
// failed snapshot leaves nothing behind and never touches the live files.
//
// Every function blocks on file work: run them off the UI thread.

#include "core/local_date_time.h"
#include "platform/app_paths.h"

#include <QList>
#include <QString>

#include <optional>

namespace vovedi::backup {

inline constexpr int kGenerations = 7;

// A daily snapshot, or the one a restore takes of the data it is about to replace (so that
// the restore can be undone); the folder's name tells which.
enum class SnapshotKind { daily, beforeRestore };

struct Snapshot {
    QString folder;        // the snapshot's folder
    LocalDateTime takenAt; // from the folder's name
    qint64 bytes = 0;      // the files' sizes together
    SnapshotKind kind = SnapshotKind::daily;

    [[nodiscard]] QString name() const;
};

// The snapshots in backups/, newest first; folders of other names are not snapshots.
[[nodiscard]] QList<Snapshot> listSnapshots(const AppPaths &paths);

// The folder that holds the snapshots.
[[nodiscard]] QString backupsFolder(const AppPaths &paths);

// The snapshot of that folder name in backups/, if there is one: a name that is not a
// snapshot's (a path, "..", another folder) finds nothing.
[[nodiscard]] std::optional<Snapshot> findSnapshot(const AppPaths &paths, const QString &name);

// Takes a snapshot now. Throws std::runtime_error, leaving nothing, when a copy fails or
// does not pass the check.
Snapshot takeSnapshot(const AppPaths &paths, LocalDateTime now, SnapshotKind kind = SnapshotKind::daily);

// The databases a snapshot holds, as paths of the live files; the secure store is not among them.
[[nodiscard]] QStringList snapshotDatabases(const AppPaths &paths);

// Takes a snapshot unless one was taken on now's local day, then keeps the newest seven.
// Returns the snapshot taken, if one was. Throws as takeSnapshot() does.
std::optional<Snapshot> takeDailySnapshot(const AppPaths &paths, LocalDateTime now);

// Deletes the oldest snapshots beyond `keep`.
void pruneSnapshots(const AppPaths &paths, int keep = kGenerations);

} // namespace vovedi::backup
