// vovedi-cli: the companion and the stored data from a terminal.
//
//   vovedi-cli chat [--data-dir DIR] [--json] [--verbose]
//       One message per line on standard input, one reply per message on standard output
//       (with --json each reply is one line {"reply": "..."}). Ctrl-D ends the chat.
//   vovedi-cli prefs dump [--data-dir DIR]
//       Every preference key and its value as one JSON object.
//   vovedi-cli api-key set [--data-dir DIR]
//       Reads the remote chat model's key from standard input into the secure store.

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
                           "the stored preferences, set the remote chat model's key."));
    parser.addHelpOption();
    parser.addVersionOption();
    vovedi::AppPaths::addCommandLineOption(parser);
    const QCommandLineOption json(
            QStringLiteral("json"), QStringLiteral("chat: print each reply as a JSON line."));
    const QCommandLineOption verbose(
            QStringLiteral("verbose"), QStringLiteral("Print the services' log lines."));
    parser.addOptions({json, verbose});
    parser.addPositionalArgument(
            QStringLiteral("command"), QStringLiteral("chat | prefs dump | api-key set"));
    parser.process(app);

    // Quiet by default; --verbose shows every line, the user's own words included.
    QLoggingCategory::setFilterRules(parser.isSet(verbose)
                    ? QString::fromLatin1(vovedi::kUserContentLoggingRule)
                    : QStringLiteral("vovedi.*.debug=false\nvovedi.*.info=false"));

    const QStringList command = parser.positionalArguments();
    const QStringList commands[] = {{QStringLiteral("chat")}, {QStringLiteral("prefs"), QStringLiteral("dump")},
            {QStringLiteral("api-key"), QStringLiteral("set")}};
    if (std::find(std::begin(commands), std::end(commands), command) == std::end(commands)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }

    const vovedi::AppPaths paths = vovedi::AppPaths::fromCommandLine(parser);
    // Every command, a read-only one included: the window may be rewriting what it would read.
    const auto dataFolderLock = vovedi::claimDataFolder(paths);
    if (!dataFolderLock)
        return 1;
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
