#pragma once

// Where the application keeps its files: the data directory (preferences, database), the
// documents directory (recordings) and a temporary directory. `--data-dir DIR` on any
// executable puts all three under DIR, so that tests and users can keep data sets apart.

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace vovedi {

struct AppPaths {
    QString dataDir;
    QString documentsDir;
    QString tempDir;

    // The platform's standard locations for this application.
    [[nodiscard]] static AppPaths standard();
    // Everything beneath one directory: DIR, DIR/documents, DIR/tmp.
    [[nodiscard]] static AppPaths underDirectory(const QString &dir);

    // Adds the --data-dir option to a command line parser.
    static void addCommandLineOption(QCommandLineParser &parser);
    // The paths the parsed command line asks for.
    [[nodiscard]] static AppPaths fromCommandLine(const QCommandLineParser &parser);

    [[nodiscard]] QString preferencesFile() const;
    // The voice memos' recordings, beneath the documents directory.
    [[nodiscard]] QString recordingsDir() const;

    // The SQLite database of the journal, "rozodo.vo".
    [[nodiscard]] QString databaseFile() const;
    // Creates the directories that do not exist yet; false when one cannot be made.
    bool ensureExist() const;
    // Makes the data directory and the recordings directory, with all they hold, readable by
    // the user alone (the documents directory itself is the user's, not ours). Returns a line
    // for each entry that could not be changed.
    [[nodiscard]] QStringList makePrivate() const;
};

} // namespace vovedi
