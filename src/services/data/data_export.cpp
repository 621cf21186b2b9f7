/*
 * Writes one data folder out, either as a single JSON document or as a set of CSV tables.
 * exportData opens the preference store only if its file exists, then writeDocument emits the
 * non-secret preferences and writeJournal reads every journal table inside one transaction.
 * DocumentWriter streams the text in chunks and records a short write instead of throwing, so each
 * caller checks failed() after the final flush. With audio, the document goes through a temporary
 * file into a zip together with each voice memo's recording. exportCsv builds each table in memory
 * as JSON objects and hands it to writeCsv, using fixed default headers when a source gives no
 * columns.
 */
#include "services/data/data_export.h"

#include "core/local_date_time.h"
#include "core/preference_store.h"
#include "core/sqlite.h"
#include "services/data/data_files.h"
#include "services/data/data_stores.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

namespace vovedi::data {
namespace {

using Json = nlohmann::ordered_json;
using detail::quoted;

std::string jsonText(const Json &value)
{
    // An indent of -1 gives compact text on one line, and invalid UTF-8 is replaced rather than
    // thrown, so a damaged text cannot abort the export.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string jsonText(const QString &text)
{
    // The QString becomes UTF-8 and is then quoted and escaped as a JSON string.
    return jsonText(Json(text.toStdString()));
}

// Writes the document as it goes, in pieces, so that a long history is never held twice.
class DocumentWriter {
public:
    // Only a reference is kept, so the device must outlive the writer.
    explicit DocumentWriter(QIODevice &out) : m_out(out) { }

    void write(std::string_view text)
    {
        m_buffer += text;
        // Text collects until the buffer holds 1 << 20 = 1048576 bytes, which keeps memory bounded
        // however long the history is.
        if (m_buffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        // A short write only sets the flag and the buffer is cleared either way, so later writes
        // still go ahead and the caller learns of the failure from failed().
        if (!m_buffer.empty()
                && m_out.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
    }
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    QIODevice &m_out;
    std::string m_buffer;
    bool m_failed = false;
};

std::string preferenceText(const PreferenceValue &value)
{
    // Each alternative of PreferenceValue maps to its own JSON text; the final branch covers every
    // remaining type through nlohmann's own dump.
    return std::visit(
            [&](const auto &v) -> std::string {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>) {
                    return jsonText(v);
                } else if constexpr (std::is_same_v<V, QStringList>) {
                    // Only an empty list reaches this branch, because writePreference handles
                    // non-empty lists itself.
                    return "[]"; // a list with items is written item by item
                } else if constexpr (std::is_same_v<V, double>) {
                    // JSON has no NaN or infinity, so marker objects keep these values distinct
                    // from null.
                    if (std::isnan(v))
                        return R"({"double": "nan"})";
                    if (std::isinf(v))
                        return v > 0 ? R"({"double": "inf"})" : R"({"double": "-inf"})";
                    return jsonText(Json(v));
                } else {
                    return jsonText(Json(v));
                }
            },
            value);
}

// A long list is written item by item rather than as one text.
void writePreference(DocumentWriter &out, const PreferenceValue &value, const std::string &indent)
{
    // Each item goes on its own line, two spaces deeper than indent; with indent "    " the items
    // sit at six spaces and the closing bracket at four.
    if (const auto *list = std::get_if<QStringList>(&value); list && !list->isEmpty()) {
        out.write("[");
        for (qsizetype i = 0; i < list->size(); ++i) {
            out.write(i == 0 ? "\n" : ",\n");
            out.write(indent + "  ");
            out.write(jsonText(list->at(i)));
        }
        out.write("\n" + indent + "]");
        return;
    }
    out.write(preferenceText(value));
}

Json sqliteValue(const sqlite::Statement &row, int column)
{
    // The value follows the SQLite storage class of this row's column: text bytes are copied as
    // they are, a blob becomes a {"base64": ...} object, and NULL or any other class becomes JSON
    // null.
    switch (row.columnType(column)) {
    case SQLITE_INTEGER:
        return row.columnInt(column);
    case SQLITE_FLOAT:
        return row.columnDouble(column);
    case SQLITE_TEXT: {
        const std::string_view bytes = row.columnBytes(column);
        return std::string(bytes);
    }
    case SQLITE_BLOB: {
        const std::string_view bytes = row.columnBytes(column);
        Json blob = Json::object();
        blob["base64"] = QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
        return blob;
    }
    default:
        return nullptr;
    }
}

qint64 writeJournal(DocumentWriter &out, const QString &databaseFile)
{
    // The journal object is always written; without a database file it stays an empty {}.
    out.write(",\n  \"journal\": {");
    qint64 rows = 0;
    if (QFileInfo(databaseFile).isFile()) {
        sqlite::Connection db(databaseFile);
        // All tables are read inside one transaction, so they come from the same state of the
        // database.
        db.execute("BEGIN"); // one consistent reading of every table
        const QStringList tables = detail::journalTables(db);
        for (qsizetype t = 0; t < tables.size(); ++t) {
            const QStringList columns = detail::columnsOf(db, tables[t]);
            Json names = Json::array();
            for (const QString &column : columns)
                names.push_back(column.toStdString());
            out.write(t == 0 ? "\n    " : ",\n    ");
            out.write(jsonText(tables[t]) + ": {\n      \"columns\": " + jsonText(names)
                    + ",\n      \"rows\": [");
            // Ordering by rowid gives a stable row order, so exporting the same folder twice gives
            // the same rows.
            sqlite::Statement select(db, "SELECT * FROM " + quoted(tables[t]) + " ORDER BY rowid");
            bool first = true;
            while (select.step()) {
                Json row = Json::array();
                // Values are taken by position, in the same order as the column names written
                // above.
                for (int c = 0; c < columns.size(); ++c)
                    row.push_back(sqliteValue(select, c));
                out.write(first ? "\n        " : ",\n        ");
                out.write(jsonText(row));
                first = false;
                ++rows;
            }
            // An empty table closes as "rows": [] on the same line; otherwise the closing bracket
            // goes on its own line.
            out.write(first ? "]\n    }" : "\n      ]\n    }");
        }
        db.execute("COMMIT");
        // The newline before the closing brace is written only when at least one table was
        // written, so an empty journal stays {}.
        if (!tables.isEmpty())
            out.write("\n  ");
    }
    out.write("}");
    return rows;
}

// The preferences as the file holds them; none when there is no file yet.
std::unique_ptr<PreferenceStore> openPreferences(const AppPaths &paths)
{
    if (!QFileInfo(paths.preferencesFile()).isFile())
        return nullptr;
    return std::make_unique<PreferenceStore>(paths.preferencesFile());
}

QString fileError(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 could not be written (%2).").arg(path, reason);
}

// The memos' recordings that exist, each under a name of its own in the archive.
QList<std::pair<QString, QString>> memoRecordings(const PreferenceStore *store)
{
    QList<std::pair<QString, QString>> files; // archive name, path
    if (!store)
        return files;
    QSet<QString> names;
    // Each memo is a JSON text; parsing without exceptions yields a discarded value for bad text,
    // which the is_object check then skips.
    for (const QString &text : store->getStringList(QStringLiteral("voice_memos")).value_or(QStringList())) {
        const Json memo = Json::parse(text.toStdString(), nullptr, false);
        if (!memo.is_object() || !memo.contains("filePath") || !memo["filePath"].is_string())
            continue;
        const QString path = QString::fromStdString(memo["filePath"].get<std::string>());
        const QString name = QFileInfo(path).fileName();
        // Archive names must be unique, so of two recordings named x.m4a in different folders only
        // the first is kept, as audio/x.m4a; files that no longer exist are skipped.
        if (name.isEmpty() || names.contains(name) || !QFileInfo(path).isFile())
            continue;
        names.insert(name);
        files.push_back({QLatin1String(kAudioFolderEntry) + name, path});
    }
    return files;
}

// Returns 0 on success and -1 when any write to the device fell short; summary is counted as keys
// are written.
qint64 writeDocument(
        QIODevice &device, const PreferenceStore *store, const AppPaths &paths, ExportSummary &summary)
{
    DocumentWriter out(device);
    out.write("{\n  \"format\": ");
    out.write(jsonText(Json(kFormat)));
    out.write(",\n  \"version\": " + std::to_string(kVersion) + ",\n  \"preferences\": {");
    bool first = true;
    if (store) {
        for (const QString &key : store->keys()) {
            // Secret keys and keys without a value are skipped and not counted.
            if (isSecretKey(key))
                continue;
            const auto value = store->value(key);
            if (!value)
                continue;
            out.write(first ? "\n    " : ",\n    ");
            out.write(jsonText(key) + ": ");
            writePreference(out, *value, "    ");
            first = false;
            ++summary.preferences;
        }
    }
    out.write(first ? "}" : "\n  }");
    try {
        summary.journalRows = writeJournal(out, paths.databaseFile());
    } catch (const sqlite::Error &error) {
        // SQLite failures become a DataError carrying a sentence for the user, with the SQLite
        // message in brackets.
        throw DataError(DataError::Kind::failed,
                QStringLiteral("The journal could not be read (%1).").arg(QString::fromUtf8(error.what())));
    }
    out.write("\n}\n");
    // Without this flush, the final part of the text, under 1 MiB, would never reach the device.
    out.flush();
    return out.failed() ? -1 : 0;
}

// ---- CSV ----

std::string csvField(const std::string &text)
{
    // Quoting happens only for a comma, quote, CR or LF, and inner quotes are doubled: a"b becomes
    // "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quotedText = "\"";
    for (const char c : text) {
        if (c == '"')
            quotedText += '"';
        quotedText += c;
    }
    return quotedText + '"';
}

// Null gives an empty field. In a time column, an integer is read as milliseconds since the epoch
// or a string as ISO text, and either is shown as local time; a value that fails both falls
// through to the plain rules. Other non-strings become compact JSON text.
std::string csvText(const Json &value, bool isTime)
{
    if (value.is_null())
        return {};
    if (isTime) {
        std::optional<LocalDateTime> time;
        if (value.is_number_integer())
            time = LocalDateTime::fromMillisecondsSinceEpoch(value.get<qint64>());
        else if (value.is_string())
            time = LocalDateTime::parseIso(QString::fromStdString(value.get<std::string>()));
        if (time)
            return time->toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    }
    if (value.is_string())
        return value.get<std::string>();
    return jsonText(value);
}

// A row object may lack a column; writeCsv then leaves that field empty.
struct CsvTable {
    std::vector<std::string> columns;
    std::vector<Json> rows; // objects
};

void writeCsv(const QString &path, const CsvTable &table, const QSet<QString> &timeColumns)
{
    // QSaveFile replaces the target only on commit, so a throw leaves any earlier file at that
    // path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DataError(DataError::Kind::failed, fileError(path, file.errorString()));
    DocumentWriter out(file);
    const auto line = [&](const std::vector<std::string> &fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.write(",");
            out.write(csvField(fields[i]));
        }
        out.write("\r\n");
    };
    line(table.columns);
    for (const Json &row : table.rows) {
        std::vector<std::string> fields;
        for (const std::string &column : table.columns) {
            const auto found = row.find(column);
            fields.push_back(found == row.end()
                            ? std::string()
                            : csvText(*found, timeColumns.contains(QString::fromStdString(column))));
        }
        line(fields);
    }
    out.flush();
    if (out.failed() || !file.commit())
        throw DataError(DataError::Kind::failed, fileError(path, file.errorString()));
}

// The columns are the union of all records' keys in first-seen order: {"id":1,"score":3} followed
// by {"id":2,"notes":"x"} gives id, score, notes. Records that are not JSON objects are dropped.
CsvTable recordsTable(const PreferenceStore *store, const char *key)
{
    CsvTable table;
    if (!store)
        return table;
    QSet<QString> seen;
    for (const QString &text : store->getStringList(QLatin1String(key)).value_or(QStringList())) {
        Json record = Json::parse(text.toStdString(), nullptr, false);
        if (!record.is_object())
            continue;
        for (const auto &[name, value] : record.items()) {
            if (!seen.contains(QString::fromStdString(name))) {
                seen.insert(QString::fromStdString(name));
                table.columns.push_back(name);
            }
        }
        table.rows.push_back(std::move(record));
    }
    return table;
}

CsvTable journalTable(const AppPaths &paths)
{
    CsvTable table;
    // No database file gives a table without columns, and the caller then supplies a default
    // header.
    if (!QFileInfo(paths.databaseFile()).isFile())
        return table;
    sqlite::Connection db(paths.databaseFile());
    for (const QString &column : detail::columnsOf(db, QStringLiteral("journal_entries")))
        table.columns.push_back(column.toStdString());
    if (table.columns.empty())
        return table;
    // Unlike the JSON export, rows here are sorted by creation time, then by id.
    sqlite::Statement select(db, "SELECT * FROM journal_entries ORDER BY createdAt, id");
    while (select.step()) {
        Json row = Json::object();
        for (size_t c = 0; c < table.columns.size(); ++c)
            row[table.columns[c]] = sqliteValue(select, int(c));
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace

ExportSummary exportData(const AppPaths &paths, const QString &file, ExportOptions options)
{
    ExportSummary summary;
    const std::unique_ptr<PreferenceStore> store = openPreferences(paths);
    if (!options.withAudio) {
        // Without audio the document streams straight into the target through QSaveFile, which is
        // committed only after the whole document was written.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            throw DataError(DataError::Kind::failed, fileError(file, out.errorString()));
        if (writeDocument(out, store.get(), paths, summary) != 0 || !out.commit())
            throw DataError(DataError::Kind::failed, fileError(file, out.errorString()));
        return summary;
    }
    // The document goes into the archive from a private file beside it, gone afterwards.
    QTemporaryFile document(
            QFileInfo(file).absoluteDir().filePath(QStringLiteral(".vovedi-export-XXXXXX.json")));
    if (!document.open())
        throw DataError(DataError::Kind::failed, fileError(file, document.errorString()));
    // The flush is needed because the archive reads the document back by its file name, not
    // through this handle.
    if (writeDocument(document, store.get(), paths, summary) != 0 || !document.flush())
        throw DataError(DataError::Kind::failed, fileError(file, document.errorString()));
    detail::ZipArchive archive(file, detail::ZipArchive::Mode::create);
    archive.addFile(QLatin1String(kDocumentEntry), document.fileName(), true);
    for (const auto &[name, path] : memoRecordings(store.get())) {
        archive.addFile(name, path, false); // recordings are compressed already
        ++summary.audioFiles;
    }
    archive.commit();
    return summary;
}

QStringList exportCsv(const AppPaths &paths, const QString &folder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw DataError(
                DataError::Kind::failed, QStringLiteral("The folder %1 could not be made.").arg(folder));
    const std::unique_ptr<PreferenceStore> store = openPreferences(paths);
    const QDir dir(folder);
    QStringList written;
    const auto write = [&](const QString &name, const CsvTable &table, QSet<QString> times) {
        const QString path = dir.filePath(name);
        writeCsv(path, table, times);
        written.push_back(path);
    };
    try {
        CsvTable journal = journalTable(paths);
        // Without a database or a journal_entries table, the file still gets a header row.
        if (journal.columns.empty())
            journal.columns = {"id", "title", "content", "createdAt", "updatedAt", "mood", "tags"};
        write(QStringLiteral("journal.csv"), journal,
                {QStringLiteral("createdAt"), QStringLiteral("updatedAt")});
    } catch (const sqlite::Error &error) {
        throw DataError(DataError::Kind::failed,
                QStringLiteral("The journal could not be read (%1).").arg(QString::fromUtf8(error.what())));
    }
    // The fallback columns apply only when no record supplied any key.
    const auto withColumns = [](CsvTable table, std::vector<std::string> columns) {
        if (table.columns.empty())
            table.columns = std::move(columns);
        return table;
    };
    write(QStringLiteral("mood.csv"),
            withColumns(recordsTable(store.get(), "mood_entries"),
                    {"id", "score", "notes", "timestamp", "activity", "location"}),
            {QStringLiteral("timestamp")});
    write(QStringLiteral("workouts.csv"),
            withColumns(recordsTable(store.get(), "workouts"),
                    {"id", "name", "type", "duration", "calories", "date", "notes"}),
            {QStringLiteral("date")});
    write(QStringLiteral("nutrition.csv"),
            withColumns(recordsTable(store.get(), "nutrition_entries"),
                    {"id", "name", "calories", "protein", "carbs", "fat", "date", "mealType"}),
            {QStringLiteral("date")});
    write(QStringLiteral("sleep.csv"),
            withColumns(recordsTable(store.get(), "sleep_entries"),
                    {"id", "bedTime", "wakeTime", "quality", "notes"}),
            {QStringLiteral("bedTime"), QStringLiteral("wakeTime")});
    // The paths come back in writing order; a throw part way leaves the files already written in
    // place.
    return written;
}

} // namespace vovedi::data
