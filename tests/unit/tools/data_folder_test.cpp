// The data folder as the terminal tool (and the window) treat it: one process at a time, and
// nothing in it readable by anyone but the user.

#include "platform/data_dir_lock.h"

#include "temp_data.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Captured result of one tool run. The exit code stays -1 unless the process reports one.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Shared by runCli and the lock holder, so every tool process in these tests starts from the same
// environment.
QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the file-backed secure store, not a keyring
    return env;
}

// Writes all of the input, then closes stdin so the tool sees end of input; empty input closes it
// at once. It waits up to 60 s, then reads stdout and stderr separately.
Finished runCli(const QStringList &arguments, const QByteArray &input = {},
        const QProcessEnvironment &env = cliEnvironment())
{
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(VOVEDI_CLI), arguments);
    EXPECT_TRUE(cli.waitForStarted());
    cli.write(input);
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(60'000));
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// The option pair is appended after the command words.
QStringList dataDir(const vovedi::test::TempData &data)
{
    return {QStringLiteral("--data-dir"), data.path()};
}

// Every entry beneath the folder with its mode, symbolic links as they are.
QMap<QString, mode_t> modesBeneath(const QString &folder)
{
    // Keys are paths relative to the folder, and values are the full st_mode including type bits.
    // Comparing two snapshots therefore catches any entry that was added, removed or had its mode
    // changed. The Hidden and System flags include dot files and special files.
    QMap<QString, mode_t> modes;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat reports a symbolic link itself instead of its target.
        struct stat info { };
        ::lstat(QFile::encodeName(path).constData(), &info);
        modes.insert(QDir(folder).relativeFilePath(path), info.st_mode);
    }
    return modes;
}

// chmod sets the exact mode, which umask does not affect. A failed ASSERT here ends only this
// helper, not the calling test.
void writeFile(const QString &path, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("private");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Masks off the file type, keeping the permission, setuid, setgid and sticky bits, so results
// compare directly with values like 0700u.
mode_t modeOf(const QString &path)
{
    struct stat info { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(DataFolder, EveryCommandOnAHeldFolderStopsWithOneLineAndWritesNothing)
{
    vovedi::test::TempData data;
    // The test process itself holds the lock, so the expected refusal names the test's own pid.
    vovedi::DataDirLock held(data.path());
    ASSERT_TRUE(held.isHeld());
    const auto before = modesBeneath(data.path());
    const QByteArray line = QStringLiteral("Vovedi is already running with the data folder %1 (process %2)\n")
                                    .arg(data.path())
                                    .arg(::getpid())
                                    .toUtf8();

    // The export target lives in a separate folder, so it stays outside the before-and-after
    // snapshot.
    vovedi::test::TempData elsewhere;
    const QString file = elsewhere.file(QStringLiteral("export.json"));
    // Every command must refuse the same way: exit code 1, exactly the one-line message on stderr,
    // nothing on stdout, and no change beneath the folder.
    const QStringList commands[] = {{QStringLiteral("chat")}, {QStringLiteral("prefs"), QStringLiteral("dump")},
            {QStringLiteral("api-key"), QStringLiteral("set")}, {QStringLiteral("export"), file},
            {QStringLiteral("import"), file}};
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const Finished run = runCli(command + dataDir(data), "hello\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, line);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(modesBeneath(data.path()), before) << "nothing was written";
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST(DataFolder, TheLockEndsWithItsProcessEvenWhenItIsKilled)
{
    vovedi::test::TempData data;
    // A terminal chat that holds the folder and waits for its next line.
    QProcess holder;
    holder.setProcessEnvironment(cliEnvironment());
    // stdin is left open, so the chat keeps running and keeps holding the folder.
    holder.start(QStringLiteral(VOVEDI_CLI), QStringList {QStringLiteral("chat")} + dataDir(data));
    ASSERT_TRUE(holder.waitForStarted());
    const QByteArray holderPid = QByteArray::number(holder.processId());
    const QString lockFile = data.file(QString::fromLatin1(vovedi::DataDirLock::kFileName));
    // Waits up to 30 s until the lock file holds the holder's pid and a newline, the sign that the
    // lock is taken.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(lockFile);
                return file.open(QIODevice::ReadOnly) && file.readAll() == holderPid + '\n';
            },
            30'000));

    const Finished refused = runCli(QStringList {QStringLiteral("prefs"), QStringLiteral("dump")} + dataDir(data));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.endsWith(QByteArray("(process " + holderPid + ")\n"))) << refused.err.toStdString();

    holder.kill(); // SIGKILL: no chance to clean up
    ASSERT_TRUE(holder.waitForFinished());
    // SIGKILL runs no cleanup in the holder, so success here shows the lock ends with the process
    // itself.
    const Finished after = runCli(QStringList {QStringLiteral("prefs"), QStringLiteral("dump")} + dataDir(data));
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

TEST(DataFolder, EverythingInItIsTheUsersAloneOldFilesIncluded)
{
    vovedi::test::TempData data;
    // Starts loose: the folder at 0755, files at 0644 and a nested folder at 0755. A link points
    // to a file outside the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), 0755), 0);
    writeFile(data.file(QStringLiteral("from-before.json")), 0644);
    writeFile(data.file(QStringLiteral("documents/recordings/memo.m4a")), 0644);
    ASSERT_EQ(::chmod(QFile::encodeName(data.file(QStringLiteral("documents"))).constData(), 0755), 0);
    vovedi::test::TempData elsewhere;
    writeFile(elsewhere.file(QStringLiteral("shared.txt")), 0644);
    ASSERT_TRUE(QFile::link(elsewhere.file(QStringLiteral("shared.txt")), data.file(QStringLiteral("link"))));

    const Finished chat = runCli(QStringList {QStringLiteral("chat")} + dataDir(data), "hello\n");
    ASSERT_EQ(chat.exitCode, 0) << chat.err.toStdString();

    // After one chat run, the folder is 0700, every directory beneath it 0700 and every other
    // non-link entry 0600. This includes the preferences file that the chat created.
    EXPECT_EQ(modeOf(data.path()), 0700u);
    const auto modes = modesBeneath(data.path());
    EXPECT_TRUE(modes.contains(QStringLiteral("preferences.sqlite")));
    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Links are skipped; their target outside keeps 0644, which shows tightening does not
        // follow links.
        if (S_ISLNK(it.value()))
            continue;
        EXPECT_EQ(it.value() & 07777, S_ISDIR(it.value()) ? 0700u : 0600u);
    }
    EXPECT_EQ(modeOf(elsewhere.file(QStringLiteral("shared.txt"))), 0644u) << "a link is not followed";
}

TEST(DataFolder, TheRecordingsBeneathTheDocumentsAreTightenedButNotTheDocuments)
{
    vovedi::test::TempData home;
    QProcessEnvironment env = cliEnvironment();
    // HOME and the XDG folders point into a temporary home. With XDG_DOCUMENTS_DIR removed, the
    // tool's documents folder is the Documents folder made below.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    writeFile(home.file(QStringLiteral("Documents/letter.txt")), 0644);
    writeFile(home.file(QStringLiteral("Documents/recordings/memo.m4a")), 0644);
    ASSERT_EQ(::chmod(QFile::encodeName(home.file(QStringLiteral("Documents"))).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.file(QStringLiteral("Documents/recordings"))).constData(), 0755), 0);

    // Without --data-dir, the tool uses its default folder under XDG_DATA_HOME, which is checked
    // last.
    const Finished dump = runCli({QStringLiteral("prefs"), QStringLiteral("dump")}, {}, env);
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();

    // Only the recordings folder and its files are tightened; Documents and its other files keep
    // 0755 and 0644.
    EXPECT_EQ(modeOf(home.file(QStringLiteral("Documents/recordings"))), 0700u);
    EXPECT_EQ(modeOf(home.file(QStringLiteral("Documents/recordings/memo.m4a"))), 0600u);
    EXPECT_EQ(modeOf(home.file(QStringLiteral("Documents"))), 0755u);
    EXPECT_EQ(modeOf(home.file(QStringLiteral("Documents/letter.txt"))), 0644u);
    EXPECT_EQ(modeOf(home.file(QStringLiteral("share/Vovedi/Vovedi"))), 0700u);
}

TEST(DataFolder, VerboseShowsTheUsersWordsAndTheDefaultDoesNot)
{
    vovedi::test::TempData data;
    // The unique token shows whether the user's line reaches stderr.
    const QByteArray canary = "canary-51c9 I cannot sleep";
    const Finished quiet = runCli(QStringList {QStringLiteral("chat")} + dataDir(data), canary + '\n');
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_FALSE(quiet.err.contains("canary-51c9")) << quiet.err.toStdString();

    // The first run has exited, so the same folder is free for the second.
    const Finished verbose = runCli(
            {QStringLiteral("chat"), QStringLiteral("--verbose"), QStringLiteral("--data-dir"), data.path()},
            canary + '\n');
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains(QByteArray("🤖 Sending message to ChatGPT: " + canary))) << verbose.err.toStdString();
}
