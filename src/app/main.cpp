// Vovedi: prepares the toolkit, claims the data folder, runs the guarded start-up block, then
// shows the window.

#include "app/startup.h"
#include "app/vovedi_app.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

Q_IMPORT_QML_PLUGIN(VovediPlugin)

int main(int argc, char *argv[])
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vovedi"));
    QGuiApplication::setOrganizationName(QStringLiteral("Vovedi"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vovedi, a private wellness companion"));
    parser.addHelpOption();
    vovedi::AppPaths::addCommandLineOption(parser);
    parser.process(app);

    const vovedi::AppPaths paths = vovedi::AppPaths::fromCommandLine(parser);
    const auto dataFolderLock = vovedi::claimDataFolder(paths);
    if (!dataFolderLock)
        return 1;
    vovedi::VovediApp vovedi({paths});
    QCoro::waitFor(vovedi.services().initialize());
    if (!vovedi.show())
        return 1;
    return QGuiApplication::exec();
}
