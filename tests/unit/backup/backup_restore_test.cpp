// Restoring a snapshot at start, undoing it, and what a bad request or a damaged snapshot leaves.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "core/sqlite.h"
#include "services/backup/backup_restore.h"
#include "services/backup/backup_service.h"

#include "qt_printers.h"
#include "temp_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace vovedi::test;
using namespace Qt::StringLiterals;

namespace {

// Returns a local time at hour:30 on the given day of a fixed month; the dereference relies on the
// fields forming a valid time.
LocalDateTime day(int dayOfMonth, int hour = 9)
{
    return *LocalDateTime::fromLocalFields(2026, 3, dayOfMonth, hour, 30);
}

// A data folder whose stores are written and closed between steps, as between two runs.
class RestoreFixture : public ::testing::Test {
protected:
    // Each helper opens and closes its own store or connection, so every write is on disk before a
    // snapshot or restore touches the files.
    void setTheme(const QString &theme)
    {
        PreferenceStore store(paths.preferencesFile());
        (void)store.setString(u"theme"_s, theme);
        // Flushed before the store is destroyed, so the theme is written before the next step
        // reads the file.
        store.flush();
    }

    QString theme() const
    {
        PreferenceStore store(paths.preferencesFile());
        return store.getString(u"theme"_s).value_or(QString());
    }

    void addEntry(const QString &title)
    {
        sqlite::Connection journal(paths.databaseFile());
        // IF NOT EXISTS lets addEntry be called again on the same journal.
        journal.execute("CREATE TABLE IF NOT EXISTS entries (id INTEGER PRIMARY KEY, title TEXT)");
        sqlite::Statement insert(journal, "INSERT INTO entries (title) VALUES (?)");
        insert.bind(1, title);
        (void)insert.step();
    }

    QStringList entries() const
    {
        sqlite::Connection journal(paths.databaseFile());
        // Ordered by id, so the list comparisons below also check insertion order.
        sqlite::Statement titles(journal, "SELECT title FROM entries ORDER BY id");
        QStringList found;
        while (titles.step())
            found.push_back(titles.columnText(0));
        return found;
    }

    TempData data;
    AppPaths paths = AppPaths::underDirectory(data.path());
};

} // namespace

// The snapshot holds dark and first; the later changes are light and second. The restore must
// bring back the first pair, and undoing it must bring back the second.
TEST_F(RestoreFixture, RestoreThenUndo)
{
    setTheme(u"dark"_s);
    addEntry(u"first"_s);
    const backup::Snapshot old = backup::takeSnapshot(paths, day(3));
    setTheme(u"light"_s);
    addEntry(u"second"_s);

    // requestRestore only records the request. The live files change when applyPendingRestore runs
    // at the next start, here given the next day's time.
    backup::requestRestore(paths, old.name());
    ASSERT_TRUE(backup::restorePending(paths));
    const auto restored = backup::applyPendingRestore(paths, day(4));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->error.isEmpty()) << restored->error.toStdString();
    EXPECT_EQ(restored->restoredFrom, day(3));
    // The notice names the snapshot's day in words.
    EXPECT_TRUE(restored->notice().contains(u"March 3, 2026"_s)) << restored->notice().toStdString();
    EXPECT_FALSE(backup::restorePending(paths));
    EXPECT_EQ(theme(), u"dark"_s);
    EXPECT_EQ(entries(), QStringList {u"first"_s});

    // The replaced data is a snapshot of its own, marked as such: restoring it undoes the restore.
    const auto undo = backup::findSnapshot(paths, restored->beforeRestoreName);
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->kind, backup::SnapshotKind::beforeRestore);
    backup::requestRestore(paths, undo->name());
    const auto undone = backup::applyPendingRestore(paths, day(5));
    ASSERT_TRUE(undone);
    EXPECT_TRUE(undone->error.isEmpty()) << undone->error.toStdString();
    EXPECT_EQ(theme(), u"light"_s);
    EXPECT_EQ(entries(), (QStringList {u"first"_s, u"second"_s}));
    // A successful apply clears the request, so a third apply returns no outcome.
    EXPECT_FALSE(backup::applyPendingRestore(paths, day(6))) << "a restore is done once";
}

TEST_F(RestoreFixture, OnlyASnapshotOfBackupsCanBeAskedFor)
{
    setTheme(u"dark"_s);
    (void)backup::takeSnapshot(paths, day(3));
    // A folder with a snapshot-shaped name outside the backups folder, so the first name below
    // would reach a real folder if its ".." were followed.
    QDir(paths.dataDir).mkpath(u"elsewhere/2026-03-03_093000"_s);
    // The rejected names are a path that leaves backups, a well-formed name with no snapshot,
    // "..", an empty name, and a path through ".." that resolves back to the real snapshot. Each
    // throws and leaves no request.
    for (const QString &name : {u"../elsewhere/2026-03-03_093000"_s, u"2026-03-04_093000"_s, u".."_s, u""_s,
                 u"2026-03-03_093000/../2026-03-03_093000"_s}) {
        EXPECT_THROW(backup::requestRestore(paths, name), std::exception) << name.toStdString();
        EXPECT_FALSE(backup::restorePending(paths)) << name.toStdString();
    }
}

TEST_F(RestoreFixture, DamagedSnapshotChangesNothing)
{
    setTheme(u"dark"_s);
    const backup::Snapshot old = backup::takeSnapshot(paths, day(3));
    setTheme(u"light"_s);
    // The snapshot's copy of the preferences is overwritten with 8 KiB of 'x', so it is no longer
    // a readable database.
    QFile copy(old.folder + u"/preferences.sqlite"_s);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(QByteArray(8192, 'x'));
    copy.close();

    backup::requestRestore(paths, old.name());
    const auto outcome = backup::applyPendingRestore(paths, day(4));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->error.isEmpty());
    // partly is false because nothing live was replaced before the damage was found, which is why
    // the theme is still light.
    EXPECT_FALSE(outcome->partly);
    EXPECT_TRUE(outcome->notice().contains(u"not changed"_s)) << outcome->notice().toStdString();
    EXPECT_EQ(theme(), u"light"_s);
    // The request is dropped even when the restore fails, and no hidden .restoring-* files are
    // left in the data folder.
    EXPECT_FALSE(backup::restorePending(paths)) << "a failed restore is not tried at every start";
    EXPECT_TRUE(QDir(paths.dataDir).entryList({u".restoring-*"_s}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RestoreFixture, ResumedRestoreTakesTheReplacedDataOnlyOnce)
{
    setTheme(u"dark"_s);
    const backup::Snapshot old = backup::takeSnapshot(paths, day(3));
    setTheme(u"light"_s);
    // As a start killed after the replaced data was kept left it: the request names that snapshot.
    const backup::Snapshot kept = backup::takeSnapshot(paths, day(4), backup::SnapshotKind::beforeRestore);
    // The request file is written by hand, naming both the snapshot to restore and the
    // already-kept replaced data.
    QFile request(backup::backupsFolder(paths) + u"/restore-request.json"_s);
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    request.write(QStringLiteral(R"({"restore": "%1", "beforeRestore": "%2"})").arg(old.name(), kept.name()).toUtf8());
    request.close();

    const auto outcome = backup::applyPendingRestore(paths, day(5));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->error.isEmpty()) << outcome->error.toStdString();
    // The outcome reuses the named beforeRestore snapshot instead of keeping the replaced data
    // again, so only old and kept remain listed.
    EXPECT_EQ(outcome->beforeRestoreName, kept.name());
    EXPECT_EQ(theme(), u"dark"_s);
    EXPECT_EQ(backup::listSnapshots(paths).size(), 2) << "a second snapshot of the replaced data";
}

TEST_F(RestoreFixture, ServiceAsksForARestartOnlyForARealSnapshot)
{
    setTheme(u"dark"_s);
    const backup::Snapshot old = backup::takeSnapshot(paths, day(3));
    ManualClock clock(day(4));
    BackupService service(paths, clock);
    // BackupService lists the snapshots in the backups folder and formats each one's time for
    // display.
    ASSERT_EQ(service.snapshots().size(), 1);
    EXPECT_EQ(service.snapshots().front().toMap().value(u"when"_s).toString(), u"March 3, 2026 at 9:30 AM"_s);

    QSignalSpy restart(&service, &BackupService::restartRequested);
    QSignalSpy failed(&service, &BackupService::restoreFailed);
    // A well-formed name that matches no snapshot makes restoreFailed fire and asks for no
    // restart.
    service.restore(u"2026-01-01_000000"_s);
    EXPECT_EQ(restart.size(), 0);
    EXPECT_EQ(failed.size(), 1);
    // A real snapshot gets a pending request, and restartRequested fires because the restore is
    // only applied at the next start.
    service.restore(old.name());
    EXPECT_EQ(restart.size(), 1);
    EXPECT_TRUE(backup::restorePending(paths));
}
