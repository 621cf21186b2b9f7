#pragma once

// Export of every store of one data folder: the preferences (all but the secrets) and the
// journal database, into one versioned JSON document, each store in the form it is stored in,
// so that importing it into an empty folder and exporting again gives the same document:
//
//   {
//     "format": "vovedi-export",
//     "version": 1,
//     "preferences": {"<key>": <value>, ...},       // sorted by key
//     "journal": {"<table>": {"columns": [...], "rows": [[...], ...]}, ...}
//   }
//
// A preference value is written as the JSON value of its type: a boolean, an integer, a real
// number (always with a fraction or an exponent), a text, or a list of texts (a list of records
// stays a list of the records' JSON texts). A real number JSON cannot hold is {"double": "nan"},
// "inf" or "-inf". A journal value is null, an integer, a real number, a text, or
// {"base64": "..."} for bytes.
//
// With audio the file is a zip holding the document as "vovedi-export.json" and each voice
// memo's recording as "audio/<file name>".
//
// Every function blocks on file work and may run on any thread (each opens its own
// connections to the files; the window keeps running). Flush the window's preference store
// first, so that the latest writes are in the file. Failures throw DataError with a sentence
// for the user; a failed export leaves no partial file behind.

#include "platform/app_paths.h"
#include "services/data/data_error.h"

#include <QString>
#include <QStringList>

namespace vovedi::data {

inline constexpr auto kFormat = "vovedi-export";
inline constexpr int kVersion = 1;
// The document's name inside an export with audio.
inline constexpr auto kDocumentEntry = "vovedi-export.json";
inline constexpr auto kAudioFolderEntry = "audio/";

struct ExportOptions {
    bool withAudio = false; // a zip with the memos' recordings
};

struct ExportSummary {
    qint64 preferences = 0; // keys written
    qint64 journalRows = 0;
    qint64 audioFiles = 0;
};

ExportSummary exportData(const AppPaths &paths, const QString &file, ExportOptions options = {});

// Tables for a spreadsheet in `folder` (made if missing): journal.csv, mood.csv and one file per
// health list (workouts.csv, nutrition.csv, sleep.csv). RFC 4180: UTF-8, a header row,
// fields quoted where needed, lines ending in CRLF; times as local "yyyy-MM-dd HH:mm:ss".
// Returns the files written.
QStringList exportCsv(const AppPaths &paths, const QString &folder);

} // namespace vovedi::data
