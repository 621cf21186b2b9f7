// Daily snapshots of the databases: whole and checked while the data is in use, one a day,
// seven kept, private, and nothing left behind or touched when a copy fails.

#include "core/preference_store.h"
#include "core/sqlite.h"
#include "services/backup/backup_snapshots.h"

#include "coro.h"
#include "qt_printers.h"
#include "temp_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

class BackupFixture : public ::testing::Test {
protected:
    // Each test starts with a preference store holding a theme and a journal holding one entry,
    // both written to disk.
    BackupFixture()
    {
        (void)store.setString(u"theme"_s, u"dark"_s);
        store.flush();
        sqlite::Connection journal(paths.databaseFile());
        journal.execute("CREATE TABLE entries (id INTEGER PRIMARY KEY, title TEXT)");
        journal.execute("INSERT INTO entries (title) VALUES ('first')");
    }

    int mode(const QString &path) const
    {
        struct stat info {};
        EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
        // Masked with 0777 to keep only the permission bits, so 0700 and 0600 compare exactly.
        return static_cast<int>(info.st_mode & 0777);
    }

    TempData data;
    AppPaths paths = AppPaths::underDirectory(data.path());
    PreferenceStore store {paths.preferencesFile()};
};

} // namespace

// The store stays open with a fresh write in it while the snapshot is taken, yet each copy must
// open and read back whole.
TEST_F(BackupFixture, SnapshotHoldsBothDatabasesWholeAndPrivate)
{
    // The store is open and has just written: the copy is taken under it.
    (void)store.setInt(u"count"_s, 41);
    const backup::Snapshot taken = backup::takeSnapshot(paths, day(3));
    store.flush();

    // The folder is named after the snapshot time, date then time to the second.
    EXPECT_EQ(QFileInfo(taken.folder).fileName(), u"2026-03-03_093000"_s);
    EXPECT_GT(taken.bytes, 0);
    {
        PreferenceStore copy(taken.folder + u"/preferences.sqlite"_s);
        EXPECT_EQ(copy.getString(u"theme"_s), u"dark"_s);
    }
    sqlite::Connection journal(taken.folder + u"/rozodo.vo"_s);
    sqlite::Statement title(journal, "SELECT title FROM entries");
    ASSERT_TRUE(title.step());
    EXPECT_EQ(title.columnText(0), u"first"_s);

    // The backups folder and each snapshot folder are owner-only (0700), and the copied journal is
    // owner read-write (0600).
    EXPECT_EQ(mode(paths.dataDir + u"/backups"_s), 0700);
    EXPECT_EQ(mode(taken.folder), 0700);
    EXPECT_EQ(mode(taken.folder + u"/rozodo.vo"_s), 0600);
    EXPECT_EQ(backup::listSnapshots(paths).size(), 1);
}

TEST_F(BackupFixture, OneADayAndTheNewestSevenKept)
{
    // The first snapshot of a day is taken; a later one the same day (23:30) returns false. Days 2
    // to 8 then make eight snapshots in all.
    ASSERT_TRUE(backup::takeDailySnapshot(paths, day(1)));
    EXPECT_FALSE(backup::takeDailySnapshot(paths, day(1, 23))) << "a second snapshot on the same day";
    for (int d = 2; d <= 8; ++d)
        ASSERT_TRUE(backup::takeDailySnapshot(paths, day(d))) << d;

    const QList<backup::Snapshot> kept = backup::listSnapshots(paths);
    // Only kGenerations are kept, newest first: days 8 back to 2, and day 1's folder is deleted.
    ASSERT_EQ(kept.size(), backup::kGenerations);
    EXPECT_EQ(kept.front().takenAt, day(8));
    EXPECT_EQ(kept.back().takenAt, day(2)) << "the eighth did not drop the oldest";
    EXPECT_FALSE(QFileInfo::exists(paths.dataDir + u"/backups/2026-03-01_093000"_s));
}

TEST_F(BackupFixture, FailedCopyLeavesNothingAndTheLiveFileAlone)
{
    // The live journal is overwritten with 8 KiB of 'x', so copying and checking it fails.
    QFile journal(paths.databaseFile());
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray damaged(8192, 'x');
    journal.write(damaged);
    journal.close();

    EXPECT_THROW((void)backup::takeDailySnapshot(paths, day(5)), std::exception);
    EXPECT_TRUE(backup::listSnapshots(paths).isEmpty());
    // Hidden entries are listed too, so a half-written snapshot folder or temporary file would
    // show up here.
    EXPECT_EQ(QDir(paths.dataDir + u"/backups"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList()) << "an unfinished snapshot was left";
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    // The failed copy leaves the damaged live file byte for byte as it was.
    EXPECT_EQ(journal.readAll(), damaged);
}

// With no journal, the snapshot holds only the preferences, and taking it does not create an empty
// journal at the live path.
TEST_F(BackupFixture, MissingJournalIsLeftOutNotMade)
{
    QFile::remove(paths.databaseFile());
    const backup::Snapshot taken = backup::takeSnapshot(paths, day(4));
    EXPECT_TRUE(QFileInfo::exists(taken.folder + u"/preferences.sqlite"_s));
    EXPECT_FALSE(QFileInfo::exists(taken.folder + u"/rozodo.vo"_s));
    EXPECT_FALSE(QFileInfo::exists(paths.databaseFile()));
}
