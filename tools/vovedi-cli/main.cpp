// vovedi-cli: the companion and the stored data from a terminal.
//
//   vovedi-cli chat [--data-dir DIR] [--json] [--verbose]
//       One message per line on standard input, one reply per message on standard output
//       (with --json each reply is one line {"reply": "..."}). Ctrl-D ends the chat.
//   vovedi-cli prefs dump [--data-dir DIR]
//       Every preference key and its value as one JSON object.
//   vovedi-cli api-key set [--data-dir DIR]
//       Reads the remote chat model's key from standard input into the secure store.
//   vovedi-cli export FILE [--data-dir DIR] [--with-audio] [--csv FOLDER]
//       Every store but the secrets as one JSON document in FILE (with --with-audio a zip that
//       also holds the voice memos' recordings); --csv also writes journal, mood and health
//       tables for a spreadsheet into FOLDER.
//   vovedi-cli import FILE [--data-dir DIR] [--merge]
//       Restores an export into an empty data folder; with --merge adds to one that holds data
//       what it does not have, overwriting nothing. All or nothing.
//
// Exit codes: 0 done, 1 refused or failed (the reason on standard error), 2 wrong usage.

#include "app/app_services.h"
#include "app/startup.h"
#include "cli_commands.h"
#include "core/logging.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <iterator>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vovedi"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vovedi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOVEDI_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Vovedi from the terminal: chat with the companion, dump "
                           "the stored preferences, set the remote chat model's key, "
                           "export and import every store."));
    parser.addHelpOption();
    parser.addVersionOption();
    vovedi::AppPaths::addCommandLineOption(parser);
    const QCommandLineOption json(
            QStringLiteral("json"), QStringLiteral("chat: print each reply as a JSON line."));
    const QCommandLineOption verbose(
            QStringLiteral("verbose"), QStringLiteral("Print the services' log lines."));
    const QCommandLineOption withAudio(QStringLiteral("with-audio"),
            QStringLiteral("export: write a zip that also holds the voice memos' recordings."));
    const QCommandLineOption csv(QStringLiteral("csv"),
            QStringLiteral("export: also write journal, mood and health tables (CSV) into FOLDER."),
            QStringLiteral("FOLDER"));
    const QCommandLineOption merge(QStringLiteral("merge"),
            QStringLiteral("import: add to a data folder that holds data what it lacks, overwriting nothing."));
    parser.addOptions({json, verbose, withAudio, csv, merge});
    parser.addPositionalArgument(QStringLiteral("command"),
            QStringLiteral("chat | prefs dump | api-key set | export FILE | import FILE"));
    parser.process(app);

    // Quiet by default; --verbose shows every line, the user's own words included.
    QLoggingCategory::setFilterRules(parser.isSet(verbose)
                    ? QString::fromLatin1(vovedi::kUserContentLoggingRule)
                    : QStringLiteral("vovedi.*.debug=false\nvovedi.*.info=false"));

    const QStringList command = parser.positionalArguments();
    const bool exporting = command.size() == 2 && command[0] == QLatin1String("export");
    const bool importing = command.size() == 2 && command[0] == QLatin1String("import");
    const bool misplacedOption = (!exporting && (parser.isSet(withAudio) || parser.isSet(csv)))
            || (!importing && parser.isSet(merge));
    if ((exporting || importing) && !misplacedOption) {
        const vovedi::AppPaths paths = vovedi::AppPaths::fromCommandLine(parser);
        // The window may be writing what an export reads, and an import swaps the files.
        const auto dataFolderLock = vovedi::claimDataFolder(paths);
        if (!dataFolderLock)
            return 1;
        vovedi::cli::finishPendingRestore(paths, stderr);
        if (exporting)
            return vovedi::cli::exportData(
                    paths, {command[1], parser.isSet(withAudio), parser.value(csv)}, stdout, stderr);
        return vovedi::cli::importData(paths, command[1], parser.isSet(merge), stdout, stderr);
    }
    const QStringList commands[] = {{QStringLiteral("chat")}, {QStringLiteral("prefs"), QStringLiteral("dump")},
            {QStringLiteral("api-key"), QStringLiteral("set")}};
    if (misplacedOption || std::find(std::begin(commands), std::end(commands), command) == std::end(commands)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }

    const vovedi::AppPaths paths = vovedi::AppPaths::fromCommandLine(parser);
    // Every command, a read-only one included: the window may be rewriting what it would read.
    const auto dataFolderLock = vovedi::claimDataFolder(paths);
    if (!dataFolderLock)
        return 1;
    vovedi::cli::finishPendingRestore(paths, stderr);
    vovedi::AppServices::Foundation foundation {paths};
    foundation.speakChatReplies = false; // a terminal shows replies, it never speaks them
    vovedi::AppServices services(std::move(foundation));
    vovedi::cli::reportDamageNotices(services.store(), stderr);
    if (command == commands[0])
        return vovedi::cli::chat(services, stdin, stdout, parser.isSet(json));
    if (command == commands[1])
        return vovedi::cli::dumpPreferences(services.store(), stdout);
    return vovedi::cli::setApiKey(services, stdin);
}
