#pragma once

// What export and import share: the zip archive (libzip) and the journal database's tables.

#include "core/sqlite.h"
#include "services/data/data_error.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

struct zip;

namespace vovedi::data::detail {

// A zip archive, open for reading or for writing a new file. Writing replaces the file only
// when commit() succeeds (libzip writes a temporary beside it and renames it).
class ZipArchive {
public:
    enum class Mode { read, create };
    // Throws DataError: damaged for an archive that cannot be read, failed otherwise.
    ZipArchive(const QString &path, Mode mode);
    ~ZipArchive(); // discards what was not committed
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Adds a file from the disk under `name`, read when committing; audio is stored as it is.
    void addFile(const QString &name, const QString &path, bool compress);
    void commit();

    [[nodiscard]] bool contains(const QString &name) const;
    // The whole entry; throws DataError damaged when it cannot be read whole.
    [[nodiscard]] std::string read(const QString &name) const;
    // Copies the entry into a new file at `path`.
    void extract(const QString &name, const QString &path) const;

private:
    QString m_path;
    struct zip *m_zip = nullptr;
};

// True when the file starts as a zip archive does.
[[nodiscard]] bool looksLikeZip(const QString &path);

// The journal database's own tables (not the search index), sorted by name.
[[nodiscard]] QStringList journalTables(sqlite::Connection &db);
// A table's columns in their order.
[[nodiscard]] QStringList columnsOf(sqlite::Connection &db, const QString &table);
// "name" quoted for SQL.
[[nodiscard]] std::string quoted(const QString &name);

} // namespace vovedi::data::detail
