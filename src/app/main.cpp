// Vovedi: prepares the toolkit, claims the data folder, runs the guarded start-up block, then
// shows the window.

#include "app/startup.h"
#include "app/vovedi_app.h"
#include "core/logging.h"
#include "services/backup/backup_restore.h"
#include "services/reminders/reminder_service.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

Q_IMPORT_QML_PLUGIN(VovediPlugin)

using namespace Qt::StringLiterals;

namespace {

void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Vovedi, a private wellness companion"));
    parser.addHelpOption();
    parser.addVersionOption();
    vovedi::AppPaths::addCommandLineOption(parser);
}

// --help and --version answer (and exit) before the window system is reached, so that they
// work without a display, as a terminal user expects.
void answerInformationRequests(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describeCommandLine(parser);
    if (!parser.parse(arguments))
        return; // the full parse below reports the error
    const bool help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    if (!help && !parser.isSet(QStringLiteral("version")))
        return;
    QCoreApplication app(argc, argv);
    if (help)
        parser.showHelp(0);
    parser.showVersion();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Vovedi"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vovedi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOVEDI_VERSION));
    answerInformationRequests(argc, argv);

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(VOVEDI_APP_ID));

    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);

    const vovedi::AppPaths paths = vovedi::AppPaths::fromCommandLine(parser);
    bool restart = false;
    int exitCode = 0;
    {
        const auto dataFolderLock = vovedi::claimDataFolder(paths);
        if (!dataFolderLock)
            return 1;
        // Before any store is opened: a restore asked for in the last run.
        const auto restored = vovedi::backup::applyPendingRestore(paths, vovedi::RealClock().now());
        vovedi::VovediApp vovedi({paths});
        if (restored) {
            vovedi.addStartupNotice(restored->notice(), !restored->error.isEmpty());
            if (!restored->error.isEmpty())
                qCWarning(lcBackup).noquote() << u"Restore failed: "_s + restored->error;
        }
        QCoro::waitFor(vovedi.services().initialize());
        if (!vovedi.show())
            return 1;
        // The daily reminder runs from the start (a missed one is shown now), locked or not.
        (void)vovedi.services().get<vovedi::ReminderService>();
        exitCode = QGuiApplication::exec();
        restart = vovedi.restartRequested();
    }
    // The services are gone and the data folder is free: the next start carries out the restore.
    if (restart && !QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1)))
        qCWarning(lcBackup) << "Could not start again; the restore is carried out at the next start";
    return exitCode;
}
