#pragma once

// The commands of vovedi-cli, apart from argument parsing.

#include <QString>

#include <cstdio>

namespace vovedi {
class AppServices;
class PreferenceStore;
struct AppPaths;
} // namespace vovedi

namespace vovedi::cli {

// Sends every non-blank line of `in` through the chat service, as the chat screen would, and
// writes each reply to `out`. Returns the process exit code once `in` ends.
int chat(AppServices &services, std::FILE *in, std::FILE *out, bool jsonLines);

// Writes every preference as one JSON object {"key": value}: booleans, numbers (a double
// always with a decimal point), texts and lists of texts; a value JSON cannot hold (NaN) is null.
int dumpPreferences(const PreferenceStore &store, std::FILE *out);

// Carries out a restore of a backup that the window asked for and did not start again to do,
// before any store is opened, and says how it went on `err`.
void finishPendingRestore(const AppPaths &paths, std::FILE *err);

// Prints each of the store's damage notices to `err` once: those waiting now, and those found
// later while the command runs.
void reportDamageNotices(PreferenceStore &store, std::FILE *err);

// Stores the remote chat model's key, read from the first line of `in` (never from the command
// line, where other users could see it), in the secure store; an empty line removes the key.
int setApiKey(AppServices &services, std::FILE *in);

struct ExportRequest {
    QString file;
    bool withAudio = false;
    QString csvFolder; // empty: no tables for a spreadsheet
};

// Writes every store of the data folder to the request's file (and the tables to its folder);
// prints what was written to `out`, or why nothing was to `err`. Exit code 0 or 1.
int exportData(const AppPaths &paths, const ExportRequest &request, std::FILE *out, std::FILE *err);

// Imports the export in `file`; into a folder that holds data only when merging.
int importData(const AppPaths &paths, const QString &file, bool merge, std::FILE *out, std::FILE *err);

} // namespace vovedi::cli
