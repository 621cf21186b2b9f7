// vovedi-cli: the companion and the stored data from a terminal.
//
//   vovedi-cli chat [--data-dir DIR] [--json] [--verbose]
//       One message per line on standard input, one reply per message on standard output
//       (with --json each reply is one line {"reply": "..."}). Ctrl-D ends the chat.
//   vovedi-cli prefs dump [--data-dir DIR]
//       Every preference key and its value as one JSON object.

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
    parser.setApplicationDescription(QStringLiteral("Vovedi from the terminal: chat with the companion, dump "
                                                    "the stored preferences."));
    parser.addHelpOption();
    vovedi::AppPaths::addCommandLineOption(parser);
    const QCommandLineOption json(
            QStringLiteral("json"), QStringLiteral("chat: print each reply as a JSON line."));
    const QCommandLineOption verbose(
            QStringLiteral("verbose"), QStringLiteral("Print the services' log lines."));
    parser.addOptions({json, verbose});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("chat | prefs dump"));
    parser.process(app);

    if (!parser.isSet(verbose))
        QLoggingCategory::setFilterRules(QStringLiteral("vovedi.*.debug=false\nvovedi.*.info=false"));

    const QStringList command = parser.positionalArguments();
    vovedi::AppServices services({vovedi::AppPaths::fromCommandLine(parser)});
    if (command == QStringList {QStringLiteral("chat")})
        return vovedi::cli::chat(services, stdin, stdout, parser.isSet(json));
    if (command == QStringList {QStringLiteral("prefs"), QStringLiteral("dump")})
        return vovedi::cli::dumpPreferences(services.store(), stdout);
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
}
