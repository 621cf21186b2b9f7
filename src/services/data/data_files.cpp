#include "services/data/data_files.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

namespace vovedi::data::detail {
namespace {

// The zip_error_t has to be finalized after use, so its message is copied into a QString first.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipArchive::ZipArchive(const QString &path, Mode mode) : m_path(path)
{
    int code = 0;
    const QByteArray file = QFile::encodeName(path);
    m_zip = zip_open(file.constData(),
            mode == Mode::read ? ZIP_RDONLY | ZIP_CHECKCONS : ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (m_zip)
        return;
    // Only a file that exists and opens but fails libzip's checks counts as damaged; a missing or
    // unreadable file, and any failure while creating, count as failed.
    if (mode == Mode::read && code != ZIP_ER_OPEN && code != ZIP_ER_READ && code != ZIP_ER_NOENT)
        throw DataError(DataError::Kind::damaged,
                QStringLiteral("%1 is damaged or incomplete (%2); nothing was imported.")
                        .arg(path, zipErrorText(code)));
    throw DataError(DataError::Kind::failed,
            QStringLiteral("%1 could not be opened (%2).").arg(path, zipErrorText(code)));
}

ZipArchive::~ZipArchive()
{
    // Reached when commit() was never called or failed; zip_discard drops the pending entries
    // without writing anything.
    if (m_zip)
        zip_discard(m_zip);
}

void ZipArchive::addFile(const QString &name, const QString &path, bool compress)
{
    const QByteArray file = QFile::encodeName(path);
    // Offset 0 and length -1 take the whole file, read only at zip_close, so the file must still
    // exist at commit(); once added, libzip owns the source, so it is freed here only when adding
    // failed.
    zip_source_t *source = zip_source_file(m_zip, file.constData(), 0, -1);
    const zip_int64_t index
            = source ? zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (source)
            zip_source_free(source);
        throw DataError(DataError::Kind::failed,
                QStringLiteral("%1 could not be added to the export (%2).")
                        .arg(path, QString::fromUtf8(zip_strerror(m_zip))));
    }
    if (!compress)
        zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

void ZipArchive::commit()
{
    if (zip_close(m_zip) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(m_zip));
        throw DataError(
                DataError::Kind::failed, QStringLiteral("%1 could not be written (%2).").arg(m_path, reason));
    }
    // A successful zip_close frees the handle, so it is cleared to keep the destructor from
    // discarding it again.
    m_zip = nullptr;
}

bool ZipArchive::contains(const QString &name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

std::string ZipArchive::read(const QString &name) const
{
    const auto damaged = [&] {
        return DataError(DataError::Kind::damaged,
                QStringLiteral("%1 is damaged or incomplete: %2 cannot be read; nothing was imported.")
                        .arg(m_path, name));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    const QByteArray entry = name.toUtf8();
    // The size must be known to allocate the whole buffer up front.
    if (zip_stat(m_zip, entry.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw damaged();
    zip_file_t *file = zip_fopen(m_zip, entry.constData(), 0);
    if (!file)
        throw damaged();
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    // A short read, such as 100 of 120 bytes, counts as damage instead of returning partial data.
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw damaged();
    return bytes;
}

void ZipArchive::extract(const QString &name, const QString &path) const
{
    zip_file_t *file = zip_fopen(m_zip, name.toUtf8().constData(), 0);
    if (!file)
        throw DataError(DataError::Kind::damaged,
                QStringLiteral("%1 is damaged: %2 cannot be read; nothing was imported.").arg(m_path, name));
    // QSaveFile replaces `path` only on commit(); after a failed write the temporary is dropped
    // along with `out`.
    QSaveFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    char buffer[1 << 16];
    zip_int64_t got = 0;
    // Copies 64 KiB at a time until the entry ends (0), a read fails (negative) or a write fails.
    while (ok && (got = zip_fread(file, buffer, sizeof buffer)) > 0)
        ok = out.write(buffer, got) == got;
    zip_fclose(file);
    if (got < 0)
        throw DataError(DataError::Kind::damaged,
                QStringLiteral("%1 is damaged: %2 cannot be read; nothing was imported.").arg(m_path, name));
    if (!ok || !out.commit())
        throw DataError(DataError::Kind::failed,
                QStringLiteral("%1 could not be written (%2).").arg(path, out.errorString()));
}

bool looksLikeZip(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}

QStringList journalTables(sqlite::Connection &db)
{
    QStringList tables;
    sqlite::Statement list(db,
            "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
            "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (list.step())
        tables.push_back(list.columnText(0));
    return tables;
}

QStringList columnsOf(sqlite::Connection &db, const QString &table)
{
    QStringList columns;
    sqlite::Statement info(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    info.bind(1, table);
    while (info.step())
        columns.push_back(info.columnText(0));
    return columns;
}

// Each double quote is doubled, so a"b becomes "a""b".
std::string quoted(const QString &name)
{
    std::string text = "\"";
    for (const char c : name.toStdString()) {
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + '"';
}

} // namespace vovedi::data::detail
