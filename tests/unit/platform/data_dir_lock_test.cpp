/*
 * Checks that a DataDirLock on a folder admits one holder at a time, even within the same process.
 * The holder writes its process id, followed by a newline, into a lock file in that folder. A
 * refused second lock reports isHeldElsewhere and an explanation naming the folder and the
 * holder's process id. Destroying the holder releases the folder for a new lock. A folder that
 * cannot be locked at all is neither held nor held elsewhere, and its explanation starts with a
 * fixed prefix.
 */
#include "platform/data_dir_lock.h"

#include "temp_data.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using vovedi::DataDirLock;

TEST(DataDirLock, OneHolderAtATimeWhoWritesItsProcessId)
{
    vovedi::test::TempData data;
    // The process id is this process's own, because the refused lock and the holder both live
    // here.
    const QString expected = QStringLiteral("Vovedi is already running with the data folder %1 (process %2)")
                                     .arg(data.path())
                                     .arg(::getpid());
    {
        DataDirLock first(data.path());
        ASSERT_TRUE(first.isHeld()) << first.explanation().toStdString();
        QFile file(data.file(QString::fromLatin1(DataDirLock::kFileName)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray::number(::getpid()) + '\n');

        // flock is held by the open file, not the process: a second holder in this process
        // is refused as another process would be.
        DataDirLock second(data.path());
        EXPECT_FALSE(second.isHeld());
        EXPECT_TRUE(second.isHeldElsewhere());
        EXPECT_EQ(second.explanation(), expected);
    }
    // Both locks from the block above are destroyed by now, so this one must be able to take the
    // folder again.
    DataDirLock afterwards(data.path());
    EXPECT_TRUE(afterwards.isHeld()) << "released with its holder";
}

TEST(DataDirLock, AFolderThatCannotBeLockedSaysWhy)
{
    vovedi::test::TempData data;
    // The "missing" path is never created under the temp folder, so locking fails for a reason
    // other than another holder.
    DataDirLock lock(data.file(QStringLiteral("missing")));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.isHeldElsewhere());
    EXPECT_TRUE(lock.explanation().startsWith(QStringLiteral("Cannot lock the data folder ")))
            << lock.explanation().toStdString();
}
