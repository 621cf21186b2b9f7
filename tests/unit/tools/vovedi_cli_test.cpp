/*
 * Runs the built tool, at the path given by VOVEDI_CLI, as a child process against temporary data
 * folders and checks its commands end to end. It covers chat answering lines and storing history,
 * printed replies surviving a kill, prefs dump keeping each value's JSON type, api-key set
 * reaching only the secure store file, usage errors, and export and import. Data is seeded and
 * read back through PreferenceStore on the same preferences file the tool uses, so every check
 * crosses the process boundary.
 */
#include "core/preference_store.h"

#include "temp_data.h"

#include <QFile>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Exit codes seen in these tests are 0 for success, 1 for a refusal and 2 for wrong usage.
CliRun runCli(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the file-backed secure store, not a keyring
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(VOVEDI_CLI), arguments);
    EXPECT_TRUE(cli.waitForStarted());
    cli.write(input);
    cli.closeWriteChannel(); // Ctrl-D
    EXPECT_TRUE(cli.waitForFinished(60'000));
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// Drops only the empty piece after a final newline: "a\nb\n" gives two lines, not three. Blank
// lines inside the text are kept.
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> result = text.split('\n');
    if (!result.isEmpty() && result.back().isEmpty())
        result.pop_back();
    return result;
}

} // namespace

TEST(VovediCli, ChatAnswersEachNonBlankLineAndSharesTheAppsData)
{
    vovedi::test::TempData data;
    // With --json, each reply is printed as one JSON object per line, with the text under "reply".
    const QStringList chat {
            QStringLiteral("chat"), QStringLiteral("--data-dir"), data.path(), QStringLiteral("--json")};

    // Input: a padded question, an empty line, a line of spaces, and a last line with no newline.
    // Blank lines get no answer, the question is stored trimmed, and the unterminated last line is
    // still answered, so there are two replies.
    const CliRun first = runCli(chat, "  Who are you?  \n\n   \nplay rain");
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const auto replies = lines(first.out);
    ASSERT_EQ(replies.size(), 2) << first.out.toStdString();
    EXPECT_TRUE(
            Json::parse(replies[0].toStdString()).at("reply").get<std::string>().starts_with("I am Vovedi,"));
    // No sound server listens here: the command says so instead of confirming.
    EXPECT_EQ(Json::parse(replies[1].toStdString()).at("reply"),
            "⚠️ Could not play the sound: Cannot connect to Pi server");

    // A second run without --json on the same folder prints one plain line.
    const CliRun second
            = runCli({QStringLiteral("chat"), QStringLiteral("--data-dir"), data.path()}, "I feel anxious\n");
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(lines(second.out).size(), 1);

    const CliRun dump = runCli(
            {QStringLiteral("prefs"), QStringLiteral("dump"), QStringLiteral("--data-dir"), data.path()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const Json prefs = Json::parse(dump.out.toStdString());
    const Json &history = prefs.at("ai_chat_history");
    // Three exchanges across the two runs, each a user entry and a reply, give six entries. Entry
    // 0 is the first run's question and entry 4 the second run's. Each entry is itself a JSON
    // string.
    ASSERT_EQ(history.size(), 6u);
    EXPECT_EQ(Json::parse(history[0].get<std::string>()).at("text"), "Who are you?");
    EXPECT_EQ(Json::parse(history[4].get<std::string>()).at("text"), "I feel anxious");
    // The offline engine learned from the exchange it answered.
    EXPECT_TRUE(prefs.contains("learning_conversation_history"));
}

// A reply is printed only once its exchange is in the store: killed at any moment, the chat
// has kept every reply it printed.
TEST(VovediCli, EveryPrintedReplySurvivesAKill)
{
    // Each count gets a fresh folder. 300 lines are queued, far more than are read before the
    // kill.
    for (const int repliesBeforeKill : {1, 6, 20}) {
        SCOPED_TRACE(repliesBeforeKill);
        vovedi::test::TempData data;
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(VOVEDI_CLI),
                {QStringLiteral("chat"), QStringLiteral("--data-dir"), data.path(), QStringLiteral("--json")});
        ASSERT_TRUE(cli.waitForStarted());
        QByteArray input;
        for (int i = 0; i < 300; ++i)
            input += QByteArray("I feel anxious about work, message ") + QByteArray::number(i) + '\n';
        cli.write(input); // standard input stays open: the chat is mid-way when it is killed

        QStringList printed;
        const auto readReplies = [&] {
            while (cli.canReadLine())
                printed.push_back(QString::fromStdString(
                        Json::parse(cli.readLine().trimmed().toStdString()).at("reply").get<std::string>()));
        };
        // waitForReadyRead returns false on timeout or process end, which ends the loop. The
        // ASSERT below then catches too few replies.
        while (printed.size() < repliesBeforeKill && cli.waitForReadyRead(60'000))
            readReplies();
        cli.kill();
        cli.waitForFinished();
        // Lines already buffered before the kill are read after it.
        readReplies(); // whatever was printed before the kill counts too
        ASSERT_GE(printed.size(), repliesBeforeKill);

        vovedi::PreferenceStore store(data.paths().preferencesFile());
        QStringList kept;
        // A missing key yields no kept replies, which fails the check below whenever anything was
        // printed.
        for (const QString &text : store.getStringList(QStringLiteral("ai_chat_history")).value_or(QStringList())) {
            const Json message = Json::parse(text.toStdString());
            if (!message.at("isUser").get<bool>())
                kept.push_back(QString::fromStdString(message.at("text").get<std::string>()));
        }
        // The store may hold more replies than were printed, but must begin with exactly the
        // printed ones, in order.
        ASSERT_GE(kept.size(), printed.size());
        EXPECT_EQ(kept.mid(0, printed.size()), printed);
    }
}

TEST(VovediCli, PrefsDumpKeepsEachValuesType)
{
    vovedi::test::TempData data;
    {
        vovedi::PreferenceStore store(data.paths().preferencesFile());
        store.setBool(QStringLiteral("flag"), true);
        store.setInt(QStringLiteral("count"), 3);
        store.setDouble(QStringLiteral("scale"), 1.0);
        store.setString(QStringLiteral("name"), QStringLiteral("Zoë 🌿"));
        store.setStringList(QStringLiteral("list"), {});
    }
    const CliRun dump = runCli(
            {QStringLiteral("prefs"), QStringLiteral("dump"), QStringLiteral("--data-dir"), data.path()});
    ASSERT_EQ(dump.exitCode, 0);
    // ordered_json keeps the tool's key order, so the alphabetical string also checks that order.
    // 1.0 stays a double, the empty list stays an array, and non-ASCII text survives.
    EXPECT_EQ(Json::parse(dump.out.toStdString()).dump(),
            R"({"count":3,"flag":true,"list":[],"name":"Zoë 🌿","scale":1.0})");
}

TEST(VovediCli, ApiKeyGoesFromStandardInputToTheSecureStoreOnly)
{
    vovedi::test::TempData data;
    // The key comes only on stdin and must never be echoed on either stream.
    const CliRun set = runCli(
            {QStringLiteral("api-key"), QStringLiteral("set"), QStringLiteral("--data-dir"), data.path()},
            "sk-from-stdin-42\n");
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_FALSE(set.out.contains("sk-from-stdin-42") || set.err.contains("sk-from-stdin-42"));

    QFile secrets(data.file(QStringLiteral("secure_store.json")));
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    EXPECT_TRUE(secrets.readAll().contains("openai_api_key"));
    // Neither group nor other may read the secrets file.
    EXPECT_EQ(secrets.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
    const CliRun dump = runCli(
            {QStringLiteral("prefs"), QStringLiteral("dump"), QStringLiteral("--data-dir"), data.path()});
    EXPECT_FALSE(dump.out.contains("sk-from-stdin-42"));
}

TEST(VovediCli, UnknownCommandPrintsHelpAndFails)
{
    const CliRun run = runCli({QStringLiteral("dance")});
    EXPECT_EQ(run.exitCode, 2);
    // The usage text on stderr lists the commands.
    EXPECT_TRUE(run.err.contains("chat | prefs dump"));
}

TEST(VovediCli, ExportAndImportMoveAFolderAndRefuseToMixWithoutMerge)
{
    vovedi::test::TempData from;
    vovedi::test::TempData to;
    {
        vovedi::PreferenceStore store(from.paths().preferencesFile());
        (void)store.setStringList(QStringLiteral("purchased_items"), {QStringLiteral("Calm theme")});
    }
    const QString file = from.file(QStringLiteral("out.json"));
    const auto dir = [](const vovedi::test::TempData &data) {
        return QStringList {QStringLiteral("--data-dir"), data.path()};
    };

    // --csv also writes per-table CSV files into the named folder, mood.csv among them.
    const CliRun exported = runCli(QStringList {QStringLiteral("export"), file, QStringLiteral("--csv"),
                                           from.file(QStringLiteral("tables"))}
            + dir(from));
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(QFile::exists(from.file(QStringLiteral("tables/mood.csv"))));
    const CliRun imported = runCli(QStringList {QStringLiteral("import"), file} + dir(to));
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(vovedi::PreferenceStore(to.paths().preferencesFile()).getStringList(QStringLiteral("purchased_items")),
            QStringList {QStringLiteral("Calm theme")});

    // A second import into a folder that now holds data is refused with exit code 1, and the
    // message names --merge, which then succeeds.
    const CliRun again = runCli(QStringList {QStringLiteral("import"), file} + dir(to));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already holds data")) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("--merge"));
    EXPECT_EQ(runCli(QStringList {QStringLiteral("import"), file, QStringLiteral("--merge")} + dir(to)).exitCode, 0);

    // Wrong usage: a missing file, an option of the other command.
    for (const QStringList &usage : {QStringList {QStringLiteral("export")},
                 QStringList {QStringLiteral("export"), file, QStringLiteral("--merge")},
                 QStringList {QStringLiteral("import"), file, QStringLiteral("--with-audio")}}) {
        SCOPED_TRACE(usage.join(QLatin1Char(' ')).toStdString());
        // A missing file or an option belonging to the other command is wrong usage: exit code 2.
        EXPECT_EQ(runCli(usage + dir(to)).exitCode, 2);
    }
}
