/*
 * Imports an export, either a zip archive holding the document and recordings or a bare JSON
 * document, into the data folder. importData first parses and checks the whole document into a
 * Plan, so a bad document changes nothing. It then copies the existing preference and journal
 * databases into a staging folder, merges the imported values into those copies through
 * PreferenceMerge and insertRows, and extracts incoming recordings into a second staging folder.
 * Only then does it rename the copies over the originals and move the recordings into place.
 * Existing values and rows are kept; only missing ones are added.
 */
#include "services/data/data_import.h"

#include "core/preference_store.h"
#include "core/sqlite.h"
#include "services/activity/activity_log.h"
#include "services/data/data_export.h"
#include "services/data/data_files.h"
#include "services/data/data_stores.h"
#include "services/journal/database_file.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>

namespace vovedi::data {
namespace {

using Json = nlohmann::ordered_json;
using detail::quoted;

// Its records may carry a filePath whose recording comes along in the archive.
const QString kVoiceMemosKey = QStringLiteral("voice_memos");
// Used for both staging folders; whatever an interrupted import left is removed at the next one.
const QString kStagingName = QStringLiteral(".import-staging");

DataError damaged(const QString &file, const QString &why)
{
    return DataError(DataError::Kind::damaged,
            QStringLiteral("%1 is damaged or incomplete (%2); nothing was imported.").arg(file, why));
}

QString qText(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

struct Table {
    QString name;
    QStringList columns;
    // Each row has exactly one cell per column, so cells are indexed by column position.
    Json rows; // an array of arrays, checked
};

// Everything the document holds, checked and in the preference store's own kinds.
struct Plan {
    // In document order, without secret keys.
    std::vector<std::pair<QString, PreferenceValue>> preferences;
    std::vector<Table> tables;
};

// ---- Reading and checking the document ----

std::optional<PreferenceValue> preferenceOf(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // An unsigned number above qint64's maximum, such as 2^63, has no preference kind and is
    // rejected instead of wrapping negative.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return static_cast<qint64>(value.get<std::int64_t>());
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string())
        return qText(value.get_ref<const std::string &>());
    // Only lists of strings are accepted; a single non-string item, as in ["a", 1], rejects the
    // whole value.
    if (value.is_array()) {
        QStringList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const Json &item : value) {
            if (!item.is_string())
                return std::nullopt;
            list.push_back(qText(item.get_ref<const std::string &>()));
        }
        return list;
    }
    // NaN and the infinities have no JSON number form, so they arrive as {"double": "nan"}, "inf"
    // or "-inf"; any other text is rejected.
    if (value.is_object() && value.size() == 1 && value.contains("double") && value["double"].is_string()) {
        const std::string &special = value["double"].get_ref<const std::string &>();
        if (special == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (special == "inf")
            return std::numeric_limits<double>::infinity();
        if (special == "-inf")
            return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

bool isCell(const Json &cell)
{
    // Accepts null, integers within qint64, floats, strings and {"base64": "..."} blobs; booleans,
    // arrays and other objects are rejected.
    if (cell.is_null() || cell.is_number_integer() || cell.is_number_float() || cell.is_string())
        return !cell.is_number_unsigned()
                || cell.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
    return cell.is_object() && cell.size() == 1 && cell.contains("base64") && cell["base64"].is_string();
}

// The document is taken by value so that rows and preference values can be moved out of it instead
// of copied.
Plan checkDocument(Json document, const QString &file)
{
    // The format is checked first, so an unrelated JSON file is reported as not an export rather
    // than as damaged.
    if (!document.is_object() || !document.contains("format") || document["format"] != kFormat)
        throw DataError(DataError::Kind::damaged,
                QStringLiteral("%1 is not a Vovedi export; nothing was imported.").arg(file));
    const Json &version = document["version"];
    if (!version.is_number_integer() || version.get<std::int64_t>() < 1)
        throw damaged(file, QStringLiteral("it names no version"));
    // Versions 1 up to kVersion are read; a newer one gets its own error kind so the caller can
    // suggest updating.
    if (version.get<std::int64_t>() > kVersion)
        throw DataError(DataError::Kind::newerVersion,
                QStringLiteral(
                        "This export was made by a newer version of Vovedi (version %1); this version "
                        "reads exports up to version %2. Update Vovedi to import it. Nothing was imported.")
                        .arg(version.get<std::int64_t>())
                        .arg(kVersion));

    Plan plan;
    Json &preferences = document["preferences"];
    if (!preferences.is_object())
        throw damaged(file, QStringLiteral("it holds no preferences"));
    for (auto &[key, value] : preferences.items()) {
        const QString name = qText(key);
        if (name.isEmpty())
            throw damaged(file, QStringLiteral("a preference has no name"));
        if (isSecretKey(name))
            continue; // secrets never come in through a file
        auto converted = preferenceOf(value);
        if (!converted)
            throw damaged(
                    file, QStringLiteral("the preference \"%1\" holds a value of no known kind").arg(name));
        const auto rule = ruleFor(name);
        // Records are later matched by their "id" and ordered by a time field, so every string in
        // these lists must parse as a JSON object.
        if (rule && (rule->merge == MergeRule::records || rule->merge == MergeRule::activitySegment)) {
            const auto *list = std::get_if<QStringList>(&*converted);
            if (!list)
                throw damaged(file, QStringLiteral("the preference \"%1\" is not a list").arg(name));
            for (const QString &text : *list) {
                if (!Json::parse(text.toStdString(), nullptr, false).is_object())
                    throw damaged(file, QStringLiteral("a record of \"%1\" cannot be read").arg(name));
            }
        }
        value = nullptr; // its text is in `converted` now
        plan.preferences.emplace_back(name, std::move(*converted));
    }

    // The journal is optional; without it no tables are planned and the journal database is left
    // untouched.
    if (document.contains("journal")) {
        Json &journal = document["journal"];
        if (!journal.is_object())
            throw damaged(file, QStringLiteral("the journal is not readable"));
        for (auto &[name, table] : journal.items()) {
            const QString tableName = qText(name);
            const auto bad = [&](const QString &why) {
                return damaged(file, QStringLiteral("the journal's table \"%1\" %2").arg(tableName, why));
            };
            if (!table.is_object() || !table["columns"].is_array() || !table["rows"].is_array())
                throw bad(QStringLiteral("has no columns or rows"));
            Table checked {tableName, {}, std::move(table["rows"])};
            for (const Json &column : table["columns"]) {
                // Duplicate column names are rejected because each column binds exactly one INSERT
                // parameter.
                if (!column.is_string() || checked.columns.contains(qText(column.get<std::string>())))
                    throw bad(QStringLiteral("has a column without a name of its own"));
                checked.columns.push_back(qText(column.get<std::string>()));
            }
            for (const Json &row : checked.rows) {
                // This length check lets insertRows and bindCell index cells by column position
                // without further checks.
                if (!row.is_array() || row.size() != size_t(checked.columns.size()))
                    throw bad(QStringLiteral("has a row of the wrong length"));
                if (!std::all_of(row.begin(), row.end(), isCell))
                    throw bad(QStringLiteral("has a value of no known kind"));
            }
            plan.tables.push_back(std::move(checked));
        }
    }
    return plan;
}

Json parseDocument(const std::string &text, const QString &file)
{
    try {
        return Json::parse(text);
    } catch (const Json::parse_error &error) {
        // An error at or past the last byte means the text was cut short, as in a truncated
        // export; otherwise the byte offset is reported.
        const QString why = error.byte >= text.size()
                ? QStringLiteral("it ends too early")
                : QStringLiteral("it cannot be read at byte %1").arg(error.byte);
        throw damaged(file, why);
    } catch (const Json::out_of_range &) {
        throw damaged(file, QStringLiteral("it holds a number too large to read"));
    }
}

// ---- Merging the preferences ----

QString identityOf(const QString &text)
{
    const Json record = Json::parse(text.toStdString(), nullptr, false);
    // Records with a non-null id are matched by the id's JSON text, so 7 and "7" differ; other
    // records must match as whole texts. The prefixes keep an id from matching a record's text.
    if (record.is_object() && record.contains("id") && !record["id"].is_null())
        return QStringLiteral("id:") + qText(record["id"].dump());
    return QStringLiteral("text:") + text;
}

Json timeOf(const QString &text, const char *field)
{
    const Json record = Json::parse(text.toStdString(), nullptr, false);
    // Anything but a number or string, including unparsable text, gives null, which sorts last.
    if (!record.is_object() || !record.contains(field))
        return nullptr;
    const Json &time = record[field];
    return time.is_number() || time.is_string() ? time : Json(nullptr);
}

// Whether a record of time `a` comes before one of time `b` in a list of this order; records
// without a time come last.
bool comesBefore(const Json &a, const Json &b, ListOrder order)
{
    if (a.is_null() || b.is_null())
        return !a.is_null() && b.is_null();
    // A number and a string count as equal, so the stable sort keeps their order.
    if (a.is_number() != b.is_number())
        return false;
    // With newestFirst, times 5 and 3 give 5 before 3; with the other order, 3 before 5.
    return order == ListOrder::newestFirst ? b < a : a < b;
}

// The existing list with the imported items it lacks; existing items keep their order and
// places. Returns how many were added.
qsizetype mergeList(QStringList &existing, const QStringList &imported, const StoreRule &rule)
{
    // The texts and keepExisting rules compare whole strings; every other rule compares record
    // identities.
    const bool records = rule.merge != MergeRule::texts && rule.merge != MergeRule::keepExisting;
    QSet<QString> known;
    for (const QString &text : std::as_const(existing))
        known.insert(records ? identityOf(text) : text);
    QStringList missing;
    for (const QString &text : imported) {
        const QString identity = records ? identityOf(text) : text;
        if (known.contains(identity))
            continue;
        // Adding each identity as it is seen also drops duplicates within the imported list
        // itself.
        known.insert(identity);
        missing.push_back(text);
    }
    if (missing.isEmpty())
        return 0;
    // Without a time field or an order, missing items go to the end in the order they came.
    if (!records || !rule.timeField || rule.order == ListOrder::unordered) {
        existing += missing;
        return missing.size();
    }
    struct Timed {
        Json time;
        QString text;
    };
    const auto timed = [&](const QStringList &list) {
        std::vector<Timed> out;
        out.reserve(size_t(list.size()));
        for (const QString &text : list)
            out.push_back({timeOf(text, rule.timeField), text});
        return out;
    };
    std::vector<Timed> adding = timed(missing);
    std::stable_sort(adding.begin(), adding.end(),
            [&](const Timed &a, const Timed &b) { return comesBefore(a.time, b.time, rule.order); });
    const std::vector<Timed> old = timed(existing);
    QStringList merged;
    merged.reserve(existing.size() + missing.size());
    size_t i = 0;
    size_t j = 0;
    // Walks both lists and places each incoming item before the first existing item it strictly
    // precedes; existing items never move relative to each other. With newestFirst, existing times
    // 9, 5, 1 and incoming 7, 3 give 9, 7, 5, 3, 1.
    while (i < old.size() || j < adding.size()) {
        if (j < adding.size() && (i == old.size() || comesBefore(adding[j].time, old[i].time, rule.order)))
            merged.push_back(adding[j++].text);
        else
            merged.push_back(old[i++].text);
    }
    existing = std::move(merged);
    return missing.size();
}

// A recording that comes in with an added memo: where it is in the archive, where it goes.
struct IncomingAudio {
    // The entry's name in the archive, its file in the audio staging folder, and its final path in
    // the recordings folder.
    QString entry;
    QString staged;
    QString target;
};

// Merges the checked preferences into a store opened on the staged copy, keeps each write's
// PendingWrite, and collects the recordings to bring in while counting additions into the summary.
// apply() must run before finish(), and audio() is read afterwards.
class PreferenceMerge {
public:
    PreferenceMerge(PreferenceStore &store, const AppPaths &paths, const detail::ZipArchive *archive,
            const QString &audioStaging, ImportSummary &summary)
        : m_store(store), m_paths(paths), m_archive(archive), m_audioStaging(audioStaging), m_summary(summary)
    {
    }

    void apply(std::vector<std::pair<QString, PreferenceValue>> preferences)
    {
        // Activity segments are gathered by the number after the key prefix and merged as a whole
        // at the end.
        std::map<int, QStringList> segments;
        for (auto &[key, value] : preferences) {
            const auto rule = ruleFor(key);
            if (rule && rule->merge == MergeRule::activitySegment) {
                segments[key.mid(int(qstrlen(ActivityLog::kKeyPrefix))).toInt()]
                        = std::get<QStringList>(value);
                continue;
            }
            const auto existing = m_store.value(key);
            if (!existing) {
                // bringRecordings edits the list in place, so the stored memos point to their new
                // file names.
                if (key == kVoiceMemosKey)
                    bringRecordings(std::get<QStringList>(value));
                set(key, value);
                ++m_summary.preferencesAdded;
                continue;
            }
            const auto *imported = std::get_if<QStringList>(&value);
            const auto *have = std::get_if<QStringList>(&*existing);
            // A key that is already present with a non-list value, or whose two values differ in
            // kind, keeps the existing value.
            if (!imported || !have)
                continue; // a value of its own that is there already is kept
            // A key without a rule is merged as plain texts.
            StoreRule listRule = rule.value_or(StoreRule {MergeRule::texts});
            if (listRule.merge == MergeRule::keepExisting)
                continue;
            QStringList adding = *imported;
            // Memos already present are dropped before their recordings are planned, so no second
            // copy of a recording is brought in.
            if (key == kVoiceMemosKey)
                adding = newMemos(*have, adding);
            QStringList merged = *have;
            // The store is written only when something was added, so an unchanged list causes no
            // write.
            if (const qsizetype added = mergeList(merged, adding, listRule)) {
                set(key, merged);
                m_summary.recordsAdded += added;
            }
        }
        mergeActivity(segments);
    }

    [[nodiscard]] const QList<IncomingAudio> &audio() const { return m_audio; }

    // The first write that failed, once every write has ended.
    [[nodiscard]] QString finish()
    {
        // flush() comes first so that every write has ended before its error text is read.
        m_store.flush();
        for (const PendingWrite &write : m_writes) {
            if (!write.errorText().isEmpty())
                return write.errorText();
        }
        return {};
    }

private:
    void set(const QString &key, const PreferenceValue &value)
    {
        std::visit(
                [&](const auto &v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, bool>)
                        m_writes.push_back(m_store.setBool(key, v));
                    else if constexpr (std::is_same_v<V, qint64>)
                        m_writes.push_back(m_store.setInt(key, v));
                    else if constexpr (std::is_same_v<V, double>)
                        m_writes.push_back(m_store.setDouble(key, v));
                    else if constexpr (std::is_same_v<V, QString>)
                        m_writes.push_back(m_store.setString(key, v));
                    else
                        m_writes.push_back(m_store.setStringList(key, v));
                },
                value);
    }

    // Only memos that are not there bring their recordings.
    QStringList newMemos(const QStringList &have, QStringList imported)
    {
        QSet<QString> known;
        for (const QString &text : have)
            known.insert(identityOf(text));
        imported.removeIf([&](const QString &text) { return known.contains(identityOf(text)); });
        bringRecordings(imported);
        return imported;
    }

    // Each memo whose recording is in the archive gets it in this folder's recordings, under a
    // name not taken there, and points to it.
    void bringRecordings(QStringList &memos)
    {
        // A bare JSON import has no archive, so memos keep their paths and no recordings are
        // brought in.
        if (!m_archive)
            return;
        for (QString &text : memos) {
            Json memo = Json::parse(text.toStdString(), nullptr, false);
            if (!memo.is_object() || !memo.contains("filePath") || !memo["filePath"].is_string())
                continue;
            const QFileInfo original(qText(memo["filePath"].get<std::string>()));
            // Only the file name from filePath is used to look the recording up under the
            // archive's audio folder.
            const QString entry = QLatin1String(kAudioFolderEntry) + original.fileName();
            if (original.fileName().isEmpty() || !m_archive->contains(entry))
                continue;
            const QString target = freeName(original.completeBaseName(), original.suffix());
            // The staged copy takes the target's file name, so the final move renames it within
            // the recordings folder.
            m_audio.push_back({entry, QDir(m_audioStaging).filePath(QFileInfo(target).fileName()), target});
            memo["filePath"] = target.toStdString();
            // The replace handler keeps invalid UTF-8 from throwing while the memo is written
            // back.
            text = qText(memo.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
    }

    QString freeName(const QString &base, const QString &suffix)
    {
        const QDir dir(m_paths.recordingsDir());
        const QString dot = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
        QString name = base + dot;
        // If memo.m4a exists, the name becomes memo-2.m4a, then memo-3.m4a; m_taken also covers
        // names chosen during this import but not yet on disk.
        for (int n = 2; QFileInfo::exists(dir.filePath(name)) || m_taken.contains(name); ++n)
            name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(dot);
        m_taken.insert(name);
        return dir.filePath(name);
    }

    // The activity log is one list split into segments: merged as one, split again.
    void mergeActivity(const std::map<int, QStringList> &imported)
    {
        if (imported.empty())
            return;
        std::map<int, QStringList> have;
        for (const QString &key : m_store.keys()) {
            const auto rule = ruleFor(key);
            if (rule && rule->merge == MergeRule::activitySegment)
                have[key.mid(int(qstrlen(ActivityLog::kKeyPrefix))).toInt()]
                        = m_store.getStringList(key).value_or(QStringList());
        }
        // When this folder holds no activity log, the imported segments are set as they came, each
        // counted as an added preference.
        if (have.empty()) {
            for (const auto &[index, list] : imported) {
                set(ActivityLog::segmentKey(index), list);
                ++m_summary.preferencesAdded;
            }
            return;
        }
        QStringList all;
        // Both maps are sorted by index, so concatenating them gives each log in segment order.
        for (const auto &[index, list] : have)
            all += list;
        QStringList adding;
        for (const auto &[index, list] : imported)
            adding += list;
        // Every segment shares one rule, taken from segment 0's key.
        const qsizetype added = mergeList(all, adding, *ruleFor(ActivityLog::segmentKey(0)));
        if (added == 0)
            return;
        m_summary.recordsAdded += added;
        // The merged log is split again from index 0; 250 records with a segment size of 100 give
        // segments 0, 1 and 2 holding 100, 100 and 50.
        for (qsizetype from = 0, index = 0; from < all.size(); from += ActivityLog::kSegmentSize, ++index)
            set(ActivityLog::segmentKey(int(index)), all.mid(from, ActivityLog::kSegmentSize));
    }

    PreferenceStore &m_store;
    const AppPaths &m_paths;
    const detail::ZipArchive *m_archive;
    QString m_audioStaging;
    ImportSummary &m_summary;
    std::vector<PendingWrite> m_writes;
    QList<IncomingAudio> m_audio;
    QSet<QString> m_taken;
};

// ---- The journal ----

void bindCell(sqlite::Statement &insert, int index, const Json &cell)
{
    if (cell.is_null())
        insert.bindNull(index);
    else if (cell.is_number_integer())
        insert.bind(index,
                cell.is_number_unsigned() ? qint64(cell.get<std::uint64_t>())
                                          : qint64(cell.get<std::int64_t>()));
    else if (cell.is_number_float())
        insert.bind(index, cell.get<double>());
    else if (cell.is_string())
        insert.bind(index, std::string_view(cell.get_ref<const std::string &>()));
    else
        insert.bindBlob(index,
                QByteArray::fromBase64(QByteArray::fromStdString(cell["base64"].get<std::string>()))
                        .toStdString());
}

qint64 insertRows(sqlite::Connection &db, const std::vector<Table> &tables, const QString &file)
{
    qint64 added = 0;
    // The transaction is committed only after every table; a throw skips the commit.
    sqlite::Transaction transaction(db);
    for (const Table &table : tables) {
        // A table this database lacks has no columns here, so all of its columns are reported as
        // unknown.
        const QStringList known = detail::columnsOf(db, table.name);
        for (const QString &column : table.columns) {
            if (!known.contains(column))
                throw damaged(file,
                        QStringLiteral(
                                "the journal's table \"%1\" has a column \"%2\" this version does not know")
                                .arg(table.name, column));
        }
        // Rows whose id already exists are skipped; a table without an id column has every row
        // inserted.
        const qsizetype idColumn = table.columns.indexOf(QStringLiteral("id"));
        std::string names;
        std::string values;
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            // Columns id and text give "id", "text" and ?1, ?2.
            names += (c ? ", " : "") + quoted(table.columns[c]);
            values += (c ? ", ?" : "?") + std::to_string(c + 1);
        }
        sqlite::Statement insert(
                db, "INSERT INTO " + quoted(table.name) + " (" + names + ") VALUES (" + values + ")");
        sqlite::Statement exists(db, "SELECT 1 FROM " + quoted(table.name) + " WHERE id = ?1");
        for (const Json &row : table.rows) {
            if (idColumn >= 0) {
                exists.reset();
                bindCell(exists, 1, row[size_t(idColumn)]);
                if (exists.step())
                    continue; // there already: never overwritten
            }
            insert.reset();
            for (qsizetype c = 0; c < table.columns.size(); ++c)
                bindCell(insert, int(c + 1), row[size_t(c)]);
            insert.step();
            ++added;
        }
    }
    transaction.commit();
    return added;
}

// ---- Files ----

// A staging folder inside the data folder (so that the swap is a rename), gone afterwards.
class StagingFolder {
public:
    explicit StagingFolder(QString path) : m_path(std::move(path))
    {
        QDir(m_path).removeRecursively(); // what an interrupted import left
        if (!QDir().mkpath(m_path))
            throw DataError(
                    DataError::Kind::failed, QStringLiteral("The folder %1 could not be made.").arg(m_path));
        // Owner-only access, because the staged copies hold the folder's data.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~StagingFolder() { QDir(m_path).removeRecursively(); }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    [[nodiscard]] QString file(const QString &name) const { return QDir(m_path).filePath(name); }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
};

DataError failed(const QString &what, const std::exception &error)
{
    return DataError(DataError::Kind::failed,
            QStringLiteral("%1 (%2). Nothing was imported.").arg(what, QString::fromUtf8(error.what())));
}

// A consistent copy of a database, its write-ahead log included.
void copyDatabase(const QString &from, const QString &to)
{
    sqlite::Connection source(from);
    sqlite::Connection copy(to);
    // SQLite's online backup copies every page in one step (-1), reading committed changes that
    // are still in the source's write-ahead log.
    sqlite3_backup *backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        copy.throwLastError(sqlite3_errcode(copy.handle()));
    const int step = sqlite3_backup_step(backup, -1);
    // The backup is always finished so its resources are released before any error is thrown.
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        copy.throwLastError(step);
}

// Leaves the file whole by itself, with no write-ahead log beside it that could be applied to
// another file of the same name.
void settle(const QString &path)
{
    sqlite::Connection db(path);
    // Switching to DELETE journal mode checkpoints the write-ahead log into the file and removes
    // the log.
    db.execute("PRAGMA journal_mode=DELETE");
}

void makeFilePrivate(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void swapIn(const QString &staged, const QString &target)
{
    makeFilePrivate(staged);
    // The rename replaces the target in one step; the old shared-memory file belonged to the
    // replaced database and is removed after it.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        throw DataError(DataError::Kind::failed, QStringLiteral("%1 could not be replaced.").arg(target));
    QFile::remove(target + QStringLiteral("-shm"));
}

} // namespace

bool folderHoldsData(const AppPaths &paths)
{
    // Any preference key, any row in a journal table, or any file in the recordings folder counts
    // as data.
    if (QFileInfo(paths.preferencesFile()).isFile()
            && !PreferenceStore(paths.preferencesFile()).keys().isEmpty())
        return true;
    if (QFileInfo(paths.databaseFile()).isFile()) {
        sqlite::Connection db(paths.databaseFile());
        for (const QString &table : detail::journalTables(db)) {
            sqlite::Statement any(db, "SELECT 1 FROM " + quoted(table) + " LIMIT 1");
            if (any.step())
                return true;
        }
    }
    return !QDir(paths.recordingsDir()).entryList(QDir::Files).isEmpty();
}

ImportSummary importData(const AppPaths &paths, const QString &file, ImportMode mode)
{
    if (!QFileInfo(file).isFile())
        throw DataError(DataError::Kind::failed, QStringLiteral("%1 does not exist.").arg(file));
    // The archive stays open after checking because recordings are extracted from it later.
    std::unique_ptr<detail::ZipArchive> archive;
    Plan plan;
    {
        std::string text;
        // The file's kind is judged by its first bytes, not by its name.
        if (detail::looksLikeZip(file)) {
            archive = std::make_unique<detail::ZipArchive>(file, detail::ZipArchive::Mode::read);
            if (!archive->contains(QLatin1String(kDocumentEntry)))
                throw DataError(DataError::Kind::damaged,
                        QStringLiteral("%1 holds no Vovedi export; nothing was imported.").arg(file));
            text = archive->read(QLatin1String(kDocumentEntry));
        } else {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                throw DataError(DataError::Kind::failed,
                        QStringLiteral("%1 could not be read (%2).").arg(file, in.errorString()));
            text = in.readAll().toStdString();
        }
        // Everything in the document is checked here, before anything in the folder changes.
        plan = checkDocument(parseDocument(text, file), file);
    }

    try {
        if (mode == ImportMode::intoEmptyFolder && folderHoldsData(paths))
            throw DataError(DataError::Kind::folderHoldsData,
                    QStringLiteral(
                            "The data folder %1 already holds data. Import with merging to add only what "
                            "is missing (nothing there is overwritten). Nothing was imported.")
                            .arg(paths.dataDir));
    } catch (const sqlite::Error &error) {
        throw failed(QStringLiteral("The data folder could not be read"), error);
    }

    ImportSummary summary;
    // A new data folder is made owner-only.
    if (!QFileInfo(paths.dataDir).isDir()) {
        QDir().mkpath(paths.dataDir);
        QFile::setPermissions(paths.dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const StagingFolder staging(QDir(paths.dataDir).filePath(kStagingName));
    const QString stagedPreferences = staging.file(QFileInfo(paths.preferencesFile()).fileName());
    const QString stagedDatabase = staging.file(QFileInfo(paths.databaseFile()).fileName());
    const bool importsJournal = !plan.tables.empty();
    std::optional<StagingFolder> audioStaging;
    if (archive) {
        QDir().mkpath(paths.recordingsDir());
        QFile::setPermissions(paths.recordingsDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The audio staging folder lies inside the recordings folder, so the final moves are
        // renames within it.
        audioStaging.emplace(QDir(paths.recordingsDir()).filePath(kStagingName));
    }

    QList<IncomingAudio> audio;
    try {
        // What the folder holds is copied first, quarantined values and all, never started anew.
        if (QFileInfo(paths.preferencesFile()).isFile())
            copyDatabase(paths.preferencesFile(), stagedPreferences);
        {
            PreferenceStore store(stagedPreferences);
            // Stops instead of merging into preferences that already hold set-aside damage.
            if (!store.takeDamageNotices().isEmpty())
                throw DataError(DataError::Kind::failed,
                        QStringLiteral(
                                "The preferences in %1 are damaged. Start Vovedi once so that it can set "
                                "the damage aside, then import again. Nothing was imported.")
                                .arg(paths.dataDir));
            PreferenceMerge merge(
                    store, paths, archive.get(), audioStaging ? audioStaging->path() : QString(), summary);
            merge.apply(std::move(plan.preferences));
            if (const QString error = merge.finish(); !error.isEmpty())
                throw DataError(DataError::Kind::failed,
                        QStringLiteral("The preferences could not be written (%1). Nothing was imported.")
                                .arg(error));
            // Copied out before the merge and store end with this block, which closes the store
            // before settle().
            audio = merge.audio();
        }
        settle(stagedPreferences);

        if (importsJournal) {
            if (QFileInfo(paths.databaseFile()).isFile())
                copyDatabase(paths.databaseFile(), stagedDatabase);
            {
                DatabaseFile database(stagedDatabase);
                // Caught inside: waiting for a task that throws would never end.
                std::exception_ptr error;
                // The task returns 0 after an error, but that value is discarded once the error is
                // rethrown below.
                summary.journalRowsAdded = QCoro::waitFor([&]() -> QCoro::Task<qint64> {
                    try {
                        co_return co_await database.submit(
                                [&](sqlite::Connection &db) { return insertRows(db, plan.tables, file); });
                    } catch (...) {
                        error = std::current_exception();
                    }
                    co_return 0;
                }());
                if (error)
                    std::rethrow_exception(error);
            }
            settle(stagedDatabase);
        }

        // Recordings are extracted before any swap, so a damaged entry stops the import while both
        // originals are still unchanged.
        for (const IncomingAudio &recording : std::as_const(audio)) {
            archive->extract(recording.entry, recording.staged);
            makeFilePrivate(recording.staged);
        }

        // Every copy is whole: swap them in, once both originals are settled (a file another
        // process holds open stops the import here, before anything is swapped).
        if (importsJournal && QFileInfo(paths.databaseFile()).isFile())
            settle(paths.databaseFile());
        if (QFileInfo(paths.preferencesFile()).isFile())
            settle(paths.preferencesFile());
        // The staged journal exists only when tables were imported; preferences are always
        // swapped.
        if (importsJournal)
            swapIn(stagedDatabase, paths.databaseFile());
        swapIn(stagedPreferences, paths.preferencesFile());
    } catch (const UnsupportedDatabaseError &error) {
        throw failed(
                QStringLiteral("The journal in this folder was made by a newer version of Vovedi"), error);
    } catch (const sqlite::Error &error) {
        throw failed(QStringLiteral("The data could not be written"), error);
    } catch (const PreferenceStoreError &error) {
        throw failed(QStringLiteral("The preferences could not be written"), error);
    }
    // Recordings move only after both databases have been swapped. A rename that fails is not
    // counted, and the staging folder's destructor removes whatever is left there.
    for (const IncomingAudio &recording : std::as_const(audio)) {
        if (QFile::rename(recording.staged, recording.target))
            ++summary.audioFilesAdded;
    }
    return summary;
}

} // namespace vovedi::data
