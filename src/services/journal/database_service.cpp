/*
 * Runs the journal's reads and writes as jobs on the shared DatabaseFile. Each job is built in a
 * statement of its own, then awaited, so its result comes back on the calling thread. Reads share
 * one column list and one newest-first order, and readEntries turns the rows into entries. Insert
 * and update build their SQL from an entry's map: its keys name the columns, and its values are
 * bound by position in the same order. Writes notify listeners only if the service still exists
 * after the await. Search turns the typed words into quoted prefix phrases and matches them
 * against the journal_search index.
 */
#include "services/journal/database_service.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

// Both fragments begin or end with a space, so a JOIN, a WHERE or the ORDER BY can be joined on
// directly. The column positions 0 to 6 here are the ones readEntries reads.
constexpr std::string_view kSelectColumns = "SELECT e.id, e.title, e.content, e.createdAt, e.updatedAt, "
                                            "e.mood, e.tags FROM journal_entries e ";
// Equal creation times keep one order from read to read.
constexpr std::string_view kNewestFirst = " ORDER BY e.createdAt DESC, e.id DESC";

// The row as JournalEntry::fromMap reads it, without building the map: a list of
// thousands of entries is read on every change.
QList<JournalEntry> readEntries(sqlite::Statement &rows)
{
    QList<JournalEntry> entries;
    // Each row that step() yields adds one entry, so a query with no rows gives an empty list.
    while (rows.step()) {
        JournalEntry entry;
        entry.id = rows.columnInt(0);
        entry.title = rows.columnText(1);
        entry.content = rows.columnText(2);
        // Both timestamps are stored as integer milliseconds since the epoch and read back through
        // the integer accessor.
        entry.createdAt = LocalDateTime::fromMillisecondsSinceEpoch(rows.columnInt(3));
        entry.updatedAt = LocalDateTime::fromMillisecondsSinceEpoch(rows.columnInt(4));
        // A NULL mood or tags column leaves the entry's default instead of setting empty text.
        // Tags are stored as one text and split by JournalEntry::splitTags.
        if (rows.columnType(5) != SQLITE_NULL)
            entry.mood = rows.columnText(5);
        if (rows.columnType(6) != SQLITE_NULL)
            entry.tags = JournalEntry::splitTags(rows.columnText(6));
        entries.push_back(std::move(entry));
    }
    return entries;
}

void bindValue(sqlite::Statement &statement, int index, const Json &value)
{
    // The bind is chosen by JSON type: null binds NULL, an integer binds a 64-bit integer, any
    // other number binds a double, and every other value is read as a JSON string.
    if (value.is_null())
        statement.bindNull(index);
    else if (value.is_number_integer())
        statement.bind(index, value.get<qint64>());
    else if (value.is_number())
        statement.bind(index, value.get<double>());
    else
        statement.bind(index, std::string_view(value.get_ref<const std::string &>()));
}

// The map's keys name the columns (they are our own constants); every value is bound.
std::string insertStatement(const Json &map)
{
    std::string columns;
    std::string values;
    // Placeholders are numbered ?1 to ?n in the map's iteration order, the same order bindAll
    // walks. For example, keys title and content give (title, content) VALUES (?1, ?2).
    int index = 0;
    for (const auto &[key, value] : map.items()) {
        (void)value;
        const char *separator = index ? ", " : "";
        ++index;
        columns += separator + key;
        values += separator + ("?" + std::to_string(index));
    }
    return "INSERT INTO journal_entries (" + columns + ") VALUES (" + values + ")";
}

std::string updateStatement(const Json &map)
{
    // Each key gets its own numbered placeholder, and the number after the last is kept for the
    // WHERE id. Two keys give SET a = ?1, b = ?2 WHERE id = ?3.
    std::string assignments;
    int index = 0;
    for (const auto &[key, value] : map.items()) {
        (void)value;
        assignments += (index ? ", " : "") + key + " = ?" + std::to_string(index + 1);
        ++index;
    }
    return "UPDATE journal_entries SET " + assignments + " WHERE id = ?" + std::to_string(index + 1);
}

int bindAll(sqlite::Statement &statement, const Json &map)
{
    // Binds from index 1 in the map's iteration order, matching the builders' numbering. It
    // returns the count bound so a caller can add one more parameter after it.
    int index = 0;
    for (const auto &[key, value] : map.items()) {
        (void)key;
        bindValue(statement, ++index, value);
    }
    return index;
}

// Letters, digits and non-spacing marks count as word characters. A word with none of these is
// dropped by searchExpression.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing;
}

} // namespace

// Only a reference is kept, so the file must outlive the service.
DatabaseService::DatabaseService(DatabaseFile &file, QObject *parent) : Observable(parent), m_file(file)
{
}

QCoro::Task<void> DatabaseService::initialize(DatabaseFile &file)
{
    // Whatever the open job threw reaches the caller through this await; its bool result is
    // discarded.
    co_await file.open();
}

// Each job is made in a statement of its own and then awaited: g++ 12 destroys a lambda's
// captures twice when the lambda is a temporary of the co_await expression.
QCoro::Task<QList<JournalEntry>> DatabaseService::getJournalEntries()
{
    auto job = m_file.submit([](sqlite::Connection &db) {
        // The query runs and its rows are decoded on the database's thread, so only the finished
        // list crosses back.
        sqlite::Statement rows(db, std::string(kSelectColumns) + std::string(kNewestFirst));
        return readEntries(rows);
    });
    co_return co_await std::move(job);
}

QCoro::Task<qint64> DatabaseService::insertJournalEntry(JournalEntry entry)
{
    Json map = entry.toMap();
    // An absent id (null) lets SQLite assign the key.
    map["id"] = nullptr;
    // The guard tells the coroutine, after the await, whether the service was destroyed meanwhile.
    // Listeners are then notified only on a live service, while the id is still returned.
    QPointer<DatabaseService> self(this);
    auto job = m_file.submit([map = std::move(map)](sqlite::Connection &db) {
        sqlite::Statement insert(db, insertStatement(map));
        bindAll(insert, map);
        insert.step();
        // This is read in the same job right after the step, and jobs run one at a time, so the
        // rowid is the one this insert made.
        return static_cast<qint64>(sqlite3_last_insert_rowid(db.handle()));
    });
    const qint64 id = co_await std::move(job);
    if (self)
        notifyListeners();
    co_return id;
}

QCoro::Task<int> DatabaseService::updateJournalEntry(JournalEntry entry)
{
    QPointer<DatabaseService> self(this);
    auto job = m_file.submit([map = entry.toMap()](sqlite::Connection &db) {
        sqlite::Statement update(db, updateStatement(map));
        const int last = bindAll(update, map);
        // The WHERE placeholder is numbered one past the last SET placeholder, so the id is bound
        // again there. A map without "id" makes at() throw, and that error reaches the awaiter.
        bindValue(update, last + 1, map.at("id"));
        update.step();
        // sqlite3_changes counts only the rows of this connection's last completed statement,
        // which is this UPDATE.
        return sqlite3_changes(db.handle());
    });
    const int changed = co_await std::move(job);
    if (self)
        notifyListeners();
    co_return changed;
}

QCoro::Task<int> DatabaseService::deleteJournalEntry(qint64 id)
{
    QPointer<DatabaseService> self(this);
    auto job = m_file.submit([id](sqlite::Connection &db) {
        sqlite::Statement remove(db, "DELETE FROM journal_entries WHERE id = ?1");
        remove.bind(1, id).step();
        return sqlite3_changes(db.handle());
    });
    // Listeners are notified even when no row had the id and 0 comes back.
    const int removed = co_await std::move(job);
    if (self)
        notifyListeners();
    co_return removed;
}

QCoro::Task<QList<JournalEntry>> DatabaseService::searchJournalEntries(QString query)
{
    const QString expression = searchExpression(query);
    // An empty expression means no word held a letter, digit or mark. The search then returns the
    // full list in the same order.
    if (expression.isEmpty())
        co_return co_await getJournalEntries();
    auto job = m_file.submit([expression](sqlite::Connection &db) {
        // The index's rowid is joined to the entry's id, so whole entry rows come back for each
        // match, still in the shared newest-first order.
        sqlite::Statement rows(db,
                std::string(kSelectColumns)
                        + "JOIN journal_search ON journal_search.rowid = e.id WHERE journal_search MATCH ?1"
                        + std::string(kNewestFirst));
        rows.bind(1, expression);
        return readEntries(rows);
    });
    co_return co_await std::move(job);
}

QCoro::Task<QSet<qint64>> DatabaseService::searchJournalEntryIds(QString query)
{
    const QString expression = searchExpression(query);
    auto job = m_file.submit([expression](sqlite::Connection &db) {
        // With no words, every id is read straight from journal_entries. Otherwise only index
        // rowids are read, which the join in searchJournalEntries pairs with entry ids.
        sqlite::Statement rows(db,
                expression.isEmpty() ? std::string("SELECT id FROM journal_entries")
                                     : std::string("SELECT rowid FROM journal_search WHERE journal_search MATCH ?1"));
        if (!expression.isEmpty())
            rows.bind(1, expression);
        QSet<qint64> ids;
        while (rows.step())
            ids.insert(rows.columnInt(0));
        return ids;
    });
    co_return co_await std::move(job);
}

QString DatabaseService::searchExpression(const QString &query)
{
    // Each blank-separated word becomes one quoted phrase matched as a prefix: inside quotes
    // the search syntax has no operators, and a doubled quote is a quote. The index's own
    // tokenizer then splits the phrase as it split the text ("don't" finds "don't").
    QStringList phrases;
    // Splitting on runs of whitespace and skipping empty parts means leading, trailing or repeated
    // blanks produce no words.
    for (const QString &word : query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const auto codePoints = word.toUcs4();
        // A word made only of punctuation or symbols is skipped.
        if (std::none_of(codePoints.begin(), codePoints.end(), isWordCharacter))
            continue;
        QString phrase = word;
        // Example: the input ab"c d becomes "ab""c"* "d"*. The quote is doubled, each word is
        // wrapped and given a trailing star, and the phrases are joined by a space.
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases.push_back(QLatin1Char('"') + phrase + QStringLiteral("\"*"));
    }
    return phrases.join(QLatin1Char(' '));
}

} // namespace vovedi
