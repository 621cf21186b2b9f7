/*
 * Works out the application's directories, either from the platform's standard locations or all
 * beneath the one directory given by --data-dir. It derives the file and directory paths the rest
 * of the program uses from them.
 */
#include "platform/app_paths.h"

#include "platform/private_files.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace vovedi {
namespace {

const QString kDataDirOption = QStringLiteral("data-dir");

} // namespace

AppPaths AppPaths::standard()
{
    return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

AppPaths AppPaths::underDirectory(const QString &dir)
{
    // A relative DIR is resolved here against the current working directory, so later changes of
    // that directory do not move the paths.
    const QString root = QDir(dir).absolutePath();
    return {root, root + QStringLiteral("/documents"), root + QStringLiteral("/tmp")};
}

void AppPaths::addCommandLineOption(QCommandLineParser &parser)
{
    parser.addOption(
            {kDataDirOption, QStringLiteral("Keep all data (preferences, journal, recordings) under DIR."),
                    QStringLiteral("DIR")});
}

AppPaths AppPaths::fromCommandLine(const QCommandLineParser &parser)
{
    return parser.isSet(kDataDirOption) ? underDirectory(parser.value(kDataDirOption)) : standard();
}

QString AppPaths::preferencesFile() const
{
    return dataDir + QStringLiteral("/preferences.sqlite");
}

QString AppPaths::recordingsDir() const
{
    return documentsDir + QStringLiteral("/recordings");
}

QString AppPaths::databaseFile() const
{
    return dataDir + QStringLiteral("/rozodo.vo");
}

bool AppPaths::ensureExist() const
{
    bool ok = true;
    for (const QString &dir : {dataDir, documentsDir, tempDir})
        ok = QDir().mkpath(dir) && ok;
    return ok;
}

QStringList AppPaths::makePrivate() const
{
    QStringList failures = vovedi::makePrivate(dataDir);
    // With --data-dir /x the recordings are /x/documents/recordings, which starts with "/x/" and
    // is already covered by the first call.
    if (!recordingsDir().startsWith(dataDir + QLatin1Char('/')))
        failures += vovedi::makePrivate(recordingsDir());
    return failures;
}

} // namespace vovedi
