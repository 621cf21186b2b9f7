#pragma once

// Import of an export (the JSON document, or the zip with the memos' recordings) into a data
// folder. All or nothing: the whole document is read and checked first (format, version,
// the shape of every value); then the folder's databases are copied into a staging folder
// inside it, the import is written into the copies, and only when every copy is complete are
// they swapped in for the originals. A refused or failed import leaves the folder as it was.
//
// Into an empty folder the import restores the export exactly (exporting again gives the
// same document). Merging adds what the folder does not have and never overwrites: a record
// whose "id" (or, without one, whose very text) is there is skipped, a setting or counter that
// is there is kept, a journal row whose id is taken is skipped. A recording brought in with
// an added memo is placed in the folder's recordings, and the memo points to it there.
//
// Blocks on file work. Run it only while no services have this folder's stores open (from
// the command line, which holds the folder's lock, or before the services start): the files
// are swapped underneath whoever has them open. Throws DataError with a sentence for the user.

#include "platform/app_paths.h"
#include "services/data/data_error.h"

#include <QString>

namespace vovedi::data {

enum class ImportMode {
    intoEmptyFolder, // refused when the folder holds data
    merge,
};

struct ImportSummary {
    qint64 preferencesAdded = 0; // keys that were not there
    qint64 recordsAdded = 0; // records and texts added to lists that were there
    qint64 journalRowsAdded = 0;
    qint64 audioFilesAdded = 0;
};

ImportSummary importData(const AppPaths &paths, const QString &file, ImportMode mode);

// Whether the folder holds data an import without merging would refuse to mix with: any
// preference, any journal row, any recording.
[[nodiscard]] bool folderHoldsData(const AppPaths &paths);

} // namespace vovedi::data
