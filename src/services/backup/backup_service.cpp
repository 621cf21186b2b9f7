/*
 * Presents the snapshots to QML and runs snapshot jobs on a worker thread through a single
 * QFutureWatcher. startDailyBackup and backUpNow copy the paths and the current time, then give
 * runSnapshot a job that throws on failure and a handler for its result. runSnapshot turns an
 * exception into error text; when the job finishes, it clears busy, reloads the list and calls the
 * handler on the service's thread. restore only writes the request file and emits
 * restartRequested.
 */
#include "services/backup/backup_service.h"

#include "core/logging.h"
#include "services/backup/backup_restore.h"

#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

QVariantMap describe(const backup::Snapshot &snapshot)
{
    const QLocale locale;
    // The size uses SI units with one decimal; the time uses the current locale's format.
    return {{u"name"_s, snapshot.name()},
            {u"when"_s, locale.toString(snapshot.takenAt.toQDateTime(), u"MMMM d, yyyy 'at' h:mm AP"_s)},
            {u"size"_s, locale.formattedDataSize(snapshot.bytes, 1, QLocale::DataSizeSIFormat)},
            {u"beforeRestore"_s, snapshot.kind == backup::SnapshotKind::beforeRestore}};
}

} // namespace

BackupService::BackupService(AppPaths paths, Clock &clock, QObject *parent)
    : Observable(parent), m_paths(std::move(paths)), m_clock(clock)
{
    refresh();
}

BackupService::~BackupService()
{
    // Blocks until any running job ends, so no worker is still copying from the data folder once
    // this returns.
    m_running.waitForFinished();
}

void BackupService::refresh()
{
    QVariantList described;
    for (const backup::Snapshot &snapshot : backup::listSnapshots(m_paths))
        described.push_back(describe(snapshot));
    m_snapshots = described;
    notifyListeners();
}

void BackupService::runSnapshot(std::function<void()> take, std::function<void(const QString &)> done)
{
    // Set and announced before the job starts so QML sees busy at once; the callers' m_busy check
    // keeps it to one job at a time.
    m_busy = true;
    notifyListeners();
    // Drops the previous run's finished handler; without this every earlier done would fire again
    // on each later run.
    m_running.disconnect(this);
    connect(&m_running, &QFutureWatcher<QString>::finished, this, [this, done = std::move(done)] {
        m_busy = false;
        refresh();
        // refresh runs before done, so the list already shows the new snapshot by the time
        // backedUp is emitted.
        done(m_running.result());
    });
    m_running.setFuture(QtConcurrent::run([take = std::move(take)] {
        // Any std::exception becomes its text; an empty string means success.
        try {
            take();
            return QString();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    }));
}

void BackupService::startDailyBackup()
{
    if (m_busy)
        return;
    // Copied by value into the job, so the worker never reads members of this object.
    const AppPaths paths = m_paths;
    const LocalDateTime now = m_clock.now();
    runSnapshot(
            [paths, now] {
                // takeDailySnapshot returns nothing when today's snapshot already exists, and then
                // nothing is logged.
                if (const auto taken = backup::takeDailySnapshot(paths, now))
                    qCInfo(lcBackup).noquote() << u"Backup taken: "_s + taken->folder;
            },
            [](const QString &error) {
                // A failed snapshot is only logged: it never touches the live files.
                if (!error.isEmpty())
                    qCWarning(lcBackup).noquote() << u"Backup failed: "_s + error;
            });
}

void BackupService::backUpNow()
{
    if (m_busy)
        return;
    const AppPaths paths = m_paths;
    const LocalDateTime now = m_clock.now();
    runSnapshot(
            [paths, now] {
                const backup::Snapshot taken = backup::takeSnapshot(paths, now);
                backup::pruneSnapshots(paths);
                qCInfo(lcBackup).noquote() << u"Backup taken: "_s + taken.folder;
            },
            [this](const QString &error) {
                if (error.isEmpty()) {
                    Q_EMIT backedUp();
                    return;
                }
                qCWarning(lcBackup).noquote() << u"Backup failed: "_s + error;
                Q_EMIT backupFailed(error);
            });
}

void BackupService::restore(const QString &name)
{
    // Refused while a snapshot job runs, with a message asking the user to try again.
    if (m_busy) {
        Q_EMIT restoreFailed(u"a backup is being taken; try again in a moment"_s);
        return;
    }
    try {
        backup::requestRestore(m_paths, name);
    } catch (const std::exception &error) {
        Q_EMIT restoreFailed(QString::fromUtf8(error.what()));
        return;
    }
    qCInfo(lcBackup).noquote() << u"Restore of "_s + name + u" asked for; restarting"_s;
    Q_EMIT restartRequested();
}

} // namespace vovedi
