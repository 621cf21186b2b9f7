/*
 * Creates, lists, finds and prunes snapshot folders named after the time they were taken.
 * takeSnapshot copies each existing live database into a dot-prefixed incoming folder using
 * SQLite's online backup API, checks each copy, tightens the permissions and renames the folder to
 * its final name; any failure removes the incoming folder. Names are parsed strictly, so
 * listSnapshots and findSnapshot ignore any folder whose name does not round-trip through the
 * format, the incoming ones included. takeDailySnapshot and pruneSnapshots both rely on the
 * newest-first order of listSnapshots.
 */
#include "services/backup/backup_snapshots.h"

#include "core/sqlite.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace vovedi::backup {

using namespace Qt::StringLiterals;

namespace {

const QString kNameFormat = u"yyyy-MM-dd_HHmmss"_s;
const QString kBeforeRestoreSuffix = u"-before-restore"_s;
const QString kIncomingPrefix = u".incoming-"_s;

QString nameOf(LocalDateTime takenAt, SnapshotKind kind)
{
    // Daily snapshots get the bare stamp; before-restore ones get the stamp followed by
    // "-before-restore".
    return takenAt.toQDateTime().toString(kNameFormat)
            + (kind == SnapshotKind::beforeRestore ? kBeforeRestoreSuffix : QString());
}

// The time and kind a snapshot's folder name tells; nothing for any other name.
std::optional<std::pair<LocalDateTime, SnapshotKind>> parseName(const QString &name)
{
    QString stamp = name;
    SnapshotKind kind = SnapshotKind::daily;
    if (name.endsWith(kBeforeRestoreSuffix)) {
        stamp.chop(kBeforeRestoreSuffix.size());
        kind = SnapshotKind::beforeRestore;
    }
    const QDateTime parsed = QDateTime::fromString(stamp, kNameFormat);
    // The round-trip test rejects names that parse only loosely or that carry a prefix;
    // ".incoming-<stamp>" fails here, so staging folders are never listed.
    if (!parsed.isValid() || parsed.toString(kNameFormat) != stamp)
        return std::nullopt;
    return std::pair {LocalDateTime::fromQDateTime(parsed), kind};
}

void copyDatabase(const QString &from, const QString &to)
{
    sqlite::Connection source(from);
    sqlite::Connection target(to);
    sqlite3_backup *copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy)
        target.throwLastError(sqlite3_errcode(target.handle()));
    // All pages in one step: one read of the source, so the copy is of one moment.
    const int stepped = sqlite3_backup_step(copy, -1);
    // finish runs even when the step failed, to release the backup object; the step's result is
    // then checked first.
    const int finished = sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE)
        throw std::runtime_error("copying " + QFileInfo(from).fileName().toStdString() + " failed: "
                + sqlite3_errstr(stepped));
    if (finished != SQLITE_OK)
        target.throwLastError(finished);
}

void checkDatabase(const QString &file)
{
    sqlite::Connection copy(file);
    sqlite::Statement check(copy, "PRAGMA integrity_check");
    if (!check.step() || check.columnText(0) != u"ok"_s)
        throw std::runtime_error("the copy of " + QFileInfo(file).fileName().toStdString()
                + " did not pass the integrity check");
}

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    // Hidden includes dot-named files; only the folder's own files are counted, not its
    // subfolders.
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        bytes += file.size();
    return bytes;
}

Snapshot snapshotIn(const QDir &folder, const QString &name, std::pair<LocalDateTime, SnapshotKind> parsed)
{
    return {folder.filePath(name), parsed.first, folderBytes(folder.filePath(name)), parsed.second};
}

} // namespace

QString Snapshot::name() const
{
    return QFileInfo(folder).fileName();
}

QString backupsFolder(const AppPaths &paths)
{
    return paths.dataDir + u"/backups"_s;
}

QStringList snapshotDatabases(const AppPaths &paths)
{
    return {paths.preferencesFile(), paths.databaseFile()};
}

std::optional<Snapshot> findSnapshot(const AppPaths &paths, const QString &name)
{
    const auto parsed = parseName(name);
    const QDir folder(backupsFolder(paths));
    // The name must parse as a snapshot stamp before it is used as a path, so "..", "a/b" or any
    // other folder finds nothing.
    if (!parsed || !QFileInfo(folder.filePath(name)).isDir())
        return std::nullopt;
    return snapshotIn(folder, name, *parsed);
}

QList<Snapshot> listSnapshots(const AppPaths &paths)
{
    QList<Snapshot> snapshots;
    const QDir folder(backupsFolder(paths));
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const auto parsed = parseName(name))
            snapshots.push_back(snapshotIn(folder, name, *parsed));
    }
    std::sort(snapshots.begin(), snapshots.end(),
            [](const Snapshot &a, const Snapshot &b) { return a.takenAt > b.takenAt; });
    return snapshots;
}

Snapshot takeSnapshot(const AppPaths &paths, LocalDateTime now, SnapshotKind kind)
{
    const QString name = nameOf(now, kind);
    QDir backups(backupsFolder(paths));
    // mkpath(".") creates the backups folder itself if it is missing.
    if (!backups.mkpath(u"."_s))
        throw std::runtime_error("cannot make the backups folder");
    const QString incoming = backups.filePath(kIncomingPrefix + name);
    QDir(incoming).removeRecursively(); // what a killed earlier attempt left
    if (!backups.mkpath(incoming))
        throw std::runtime_error("cannot make the snapshot's folder");
    try {
        for (const QString &database : snapshotDatabases(paths)) {
            // A live database that does not exist yet is skipped, so the snapshot simply has no
            // copy of it.
            if (!QFileInfo::exists(database))
                continue;
            const QString copy = incoming + u'/' + QFileInfo(database).fileName();
            copyDatabase(database, copy);
            checkDatabase(copy);
        }
        (void)makePrivate(backups.path()); // 0700 and 0600 whatever the process's mask
        const QString final = backups.filePath(name);
        // If a snapshot with this name already exists (same second and same kind), this one fails
        // instead of replacing it.
        if (QFileInfo::exists(final) || !backups.rename(incoming, final))
            throw std::runtime_error("cannot put the snapshot in place");
        return snapshotIn(backups, name, *parseName(name));
    } catch (...) {
        QDir(incoming).removeRecursively();
        throw;
    }
}

std::optional<Snapshot> takeDailySnapshot(const AppPaths &paths, LocalDateTime now)
{
    const QList<Snapshot> existing = listSnapshots(paths);
    // Since the newest snapshot is first, a newest day on or after today's skips the snapshot; the
    // >= also covers a clock that was set back.
    if (!existing.isEmpty() && existing.front().takenAt.toQDateTime().date() >= now.toQDateTime().date())
        return std::nullopt;
    Snapshot taken = takeSnapshot(paths, now);
    pruneSnapshots(paths);
    return taken;
}

void pruneSnapshots(const AppPaths &paths, int keep)
{
    const QList<Snapshot> snapshots = listSnapshots(paths);
    // With 9 snapshots and keep 7, indexes 7 and 8 are removed, the two oldest; before-restore
    // snapshots count toward the 7 like any other.
    for (qsizetype i = keep; i < snapshots.size(); ++i)
        QDir(snapshots.at(i).folder).removeRecursively();
}

} // namespace vovedi::backup
