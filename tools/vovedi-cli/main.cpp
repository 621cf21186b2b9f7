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
#include "cli_commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vovedi"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vovedi"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Vovedi from the terminal: chat with the companion, dump "
                           "the stored preferences, set the remote chat model's key."));
    parser.addHelpOption();
    vovedi::AppPaths::addCommandLineOption(parser);
    const QCommandLineOption json(
            QStringLiteral("json"), QStringLiteral("chat: print each reply as a JSON line."));
    const QCommandLineOption verbose(
            QStringLiteral("verbose"), QStringLiteral("Print the services' log lines."));
    parser.addOptions({json, verbose});
    parser.addPositionalArgument(
            QStringLiteral("command"), QStringLiteral("chat | prefs dump | api-key set"));
    parser.process(app);

    if (!parser.isSet(verbose))
        QLoggingCategory::setFilterRules(QStringLiteral("vovedi.*.debug=false\nvovedi.*.info=false"));

    const QStringList command = parser.positionalArguments();
    vovedi::AppServices services({vovedi::AppPaths::fromCommandLine(parser)});
    vovedi::cli::reportDamageNotices(services.store(), stderr);
    if (command == QStringList {QStringLiteral("chat")})
        return vovedi::cli::chat(services, stdin, stdout, parser.isSet(json));
    if (command == QStringList {QStringLiteral("prefs"), QStringLiteral("dump")})
        return vovedi::cli::dumpPreferences(services.store(), stdout);
    if (command == QStringList {QStringLiteral("api-key"), QStringLiteral("set")})
        return vovedi::cli::setApiKey(services, stdin);
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
}
