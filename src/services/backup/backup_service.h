#pragma once

// The backups as the application sees them: today's snapshot taken once the window is up, a
// snapshot on request, the list of snapshots for Settings, and a restore asked for (carried
// out by the next start; see backup_restore.h). Snapshots are taken on a worker thread, one
// at a time, so that the window never waits for the disk.

#include "core/clock.h"
#include "core/observable.h"
#include "platform/app_paths.h"
#include "services/backup/backup_snapshots.h"

#include <QFutureWatcher>
#include <QVariantList>
#include <QtQmlIntegration>

namespace vovedi {

class BackupService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    // Newest first; each {name, when ("March 3, 2026 at 9:30 AM"), size ("1.2 MB"),
    // beforeRestore (bool)}.
    Q_PROPERTY(QVariantList snapshots READ snapshots NOTIFY changed)
    // A snapshot is being taken.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    BackupService(AppPaths paths, Clock &clock, QObject *parent = nullptr);
    // Waits for a snapshot being taken, so that the data folder is free when this ends.
    ~BackupService() override;

    [[nodiscard]] QVariantList snapshots() const { return m_snapshots; }
    [[nodiscard]] bool busy() const { return m_busy; }

    // Today's snapshot unless there is one; failures are logged only.
    void startDailyBackup();
    // A snapshot now; backedUp() or backupFailed() tells how it went.
    Q_INVOKABLE void backUpNow();
    // Asks the next start to restore that snapshot, then restartRequested(); restoreFailed()
    // when it cannot be asked (no such snapshot, a snapshot being taken).
    Q_INVOKABLE void restore(const QString &name);
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void backedUp();
    void backupFailed(const QString &error);
    void restoreFailed(const QString &error);
    // A restore waits for the next start: the application should close and start again.
    void restartRequested();

private:
    // Runs `take` on a worker thread; `done` on this thread with the error text, empty on success.
    void runSnapshot(std::function<void()> take, std::function<void(const QString &)> done);

    AppPaths m_paths;
    Clock &m_clock;
    QVariantList m_snapshots;
    bool m_busy = false;
    QFutureWatcher<QString> m_running;
};

} // namespace vovedi
