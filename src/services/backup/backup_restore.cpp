/*
 * Carries out a restore in two phases split by a restart. requestRestore writes a JSON request
 * file into the backups folder. At the next start applyPendingRestore reads it, takes the
 * before-restore snapshot once, writes that snapshot's name back into the request, stages and
 * integrity-checks every snapshot database, and then renames the copies over the live files. The
 * request file is removed only after swapIn returns or throws, so a start that was killed midway
 * finds the request again and repeats the swap with the name it recorded. RestoreOutcome collects
 * the result and turns it into the notice shown to the user.
 */
#include "services/backup/backup_restore.h"

#include "core/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace vovedi::backup {

using namespace Qt::StringLiterals;

namespace {

const QString kRequestFile = u"restore-request.json"_s;
const QString kStagingPrefix = u".restoring-"_s;
// The SQLite sidecar files: write-ahead log, shared-memory index and rollback journal.
const QStringList kSidecarSuffixes = {u"-wal"_s, u"-shm"_s, u"-journal"_s};

QString requestPath(const AppPaths &paths)
{
    return backupsFolder(paths) + u'/' + kRequestFile;
}

struct Request {
    QString restore;       // the snapshot to restore
    QString beforeRestore; // the snapshot of the replaced data, once taken
};

void writeRequest(const AppPaths &paths, const Request &request)
{
    if (!QDir().mkpath(backupsFolder(paths)))
        throw std::runtime_error("cannot make the backups folder");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees a half-written request.
    QSaveFile file(requestPath(paths));
    const QJsonObject json {{u"restore"_s, request.restore}, {u"beforeRestore"_s, request.beforeRestore}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0 || !file.commit())
        throw std::runtime_error("cannot write the restore request: " + file.errorString().toStdString());
}

std::optional<Request> readRequest(const AppPaths &paths)
{
    QFile file(requestPath(paths));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 64 KiB. Unparsable JSON gives an empty object and so empty names; findSnapshot
    // then finds nothing, and the outcome reports that the backup is not there.
    const QJsonObject json = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    return Request {json.value(u"restore"_s).toString(), json.value(u"beforeRestore"_s).toString()};
}

void writeDurably(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Comparing the written count with the size catches a short write that still returns a
    // non-negative count.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + QFileInfo(path).fileName().toStdString() + ": "
                + file.errorString().toStdString());
}

void checkIntegrity(const QString &file)
{
    sqlite::Connection copy(file);
    sqlite::Statement check(copy, "PRAGMA integrity_check");
    // integrity_check returns the single row "ok" for a sound file; no row or any other text
    // counts as damage.
    if (!check.step() || check.columnText(0) != u"ok"_s)
        throw std::runtime_error("the backup's copy of " + QFileInfo(file).fileName().toStdString()
                + " is damaged");
}

void removeWithSidecars(const QString &database)
{
    for (const QString &suffix : kSidecarSuffixes)
        QFile::remove(database + suffix);
}

void syncFolder(const QString &folder)
{
    // The directory is fsynced so that the renames made into it reach the disk; if the folder
    // cannot be opened, the sync is skipped silently.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

QString stagingPath(const AppPaths &paths, const QString &database)
{
    // The staging file sits in paths.dataDir under a dot-prefixed name derived from the live
    // file's name.
    return paths.dataDir + u'/' + kStagingPrefix + QFileInfo(database).fileName();
}

// Copies the snapshot's copy of `database` beside it and checks it; an empty name when the
// snapshot has none (it was taken before that store existed).
QString stageCopy(const AppPaths &paths, const Snapshot &snapshot, const QString &database)
{
    const QString source = snapshot.folder + u'/' + QFileInfo(database).fileName();
    if (!QFileInfo::exists(source))
        return QString();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the backup's " + QFileInfo(source).fileName().toStdString());
    const QString staged = stagingPath(paths, database);
    // Clears the sidecars of an earlier staging attempt so that they are not played into the new
    // copy.
    removeWithSidecars(staged);
    writeDurably(staged, in.readAll());
    checkIntegrity(staged);
    // Opening the copy for the check can leave sidecar files, and these are removed before the
    // copy is renamed over a live file.
    removeWithSidecars(staged);
    return staged;
}

// Puts the snapshot's databases in place of the live ones: each is first copied beside its
// live file and checked, so that a damaged snapshot changes nothing; only then are the live
// files replaced, each by one rename, their journals removed first (an old write-ahead log
// must never be played into the restored file).
void swapIn(const AppPaths &paths, const Snapshot &snapshot, bool &replacedSome)
{
    const QStringList live = snapshotDatabases(paths);
    QStringList staged;
    try {
        for (const QString &database : live)
            staged.push_back(stageCopy(paths, snapshot, database));
    } catch (...) {
        // Any staging failure removes every staging file and rethrows before a live file is
        // touched, so the flag the caller passed stays unchanged.
        for (const QString &database : live) {
            removeWithSidecars(stagingPath(paths, database));
            QFile::remove(stagingPath(paths, database));
        }
        throw;
    }
    for (qsizetype i = 0; i < live.size(); ++i) {
        // Set before the first removal, since deleting a live file's journals already changes the
        // live data.
        replacedSome = true;
        removeWithSidecars(live.at(i));
        // stageCopy returns an empty name when the snapshot holds no copy of this database.
        if (staged.at(i).isEmpty()) {
            QFile::remove(live.at(i)); // the snapshot was taken before this store existed
            continue;
        }
        std::error_code error;
        // On POSIX this rename replaces the live file in one step, so the file is either the old
        // one or the restored one.
        std::filesystem::rename(QFile::encodeName(staged.at(i)).constData(),
                QFile::encodeName(live.at(i)).constData(), error);
        if (error)
            throw std::runtime_error("cannot put " + QFileInfo(live.at(i)).fileName().toStdString()
                    + " in place: " + error.message());
    }
    syncFolder(paths.dataDir);
}

QString whenText(LocalDateTime time)
{
    return QLocale().toString(time.toQDateTime(), u"MMMM d, yyyy 'at' h:mm AP"_s);
}

} // namespace

void requestRestore(const AppPaths &paths, const QString &snapshotName)
{
    // The name is validated now, so that a bad name fails at once instead of at the next start.
    if (!findSnapshot(paths, snapshotName))
        throw std::runtime_error("there is no backup of that name");
    // An empty beforeRestore means the snapshot of the data being replaced has not been taken yet.
    writeRequest(paths, {snapshotName, QString()});
}

bool restorePending(const AppPaths &paths)
{
    return QFileInfo::exists(requestPath(paths));
}

QString RestoreOutcome::notice() const
{
    // partly is true only when the failure came after swapIn had begun replacing live files.
    if (!error.isEmpty() && partly)
        return u"The backup was only partly restored (%1). To return to your data as it was, restore the "
               u"backup marked \"before restore\" in Settings."_s.arg(error);
    if (!error.isEmpty())
        return u"The backup could not be restored (%1). Your data was not changed."_s.arg(error);
    return u"Your data was restored from the backup of %1. The data it replaced is kept as a backup of "
           u"its own: restore that one in Settings to undo this."_s.arg(whenText(restoredFrom));
}

std::optional<RestoreOutcome> applyPendingRestore(const AppPaths &paths, LocalDateTime now)
{
    std::optional<Request> request = readRequest(paths);
    if (!request)
        return std::nullopt;
    RestoreOutcome outcome;
    const std::optional<Snapshot> snapshot = findSnapshot(paths, request->restore);
    try {
        if (!snapshot)
            throw std::runtime_error("the backup asked for is not there");
        outcome.restoredFrom = snapshot->takenAt;
        // Once per request: a start that finds the request again has this snapshot already,
        // and the live files may by then be partly the restored ones.
        if (request->beforeRestore.isEmpty()) {
            // Written back into the request before any live file is touched, so that a rerun
            // reuses this snapshot instead of copying half-restored files.
            request->beforeRestore = takeSnapshot(paths, now, SnapshotKind::beforeRestore).name();
            writeRequest(paths, *request);
        }
        outcome.beforeRestoreName = request->beforeRestore;
        // swapIn sets partly while it works; reaching the next line means every file is in place,
        // so partly is cleared. On a throw, partly keeps whatever swapIn left in it.
        swapIn(paths, *snapshot, outcome.partly);
        outcome.partly = false;
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    // Removed on success and on failure alike, so a restore that cannot be done is not retried at
    // every start.
    QFile::remove(requestPath(paths));
    return outcome;
}

} // namespace vovedi::backup
