/*
 * Keeps typed preferences in memory and mirrors them to an SQLite file that a single writer thread
 * updates, one transaction per batch of queued operations. Each setter changes the in-memory hash
 * at once and queues an Operation; a later write of the same key may replace one still queued, and
 * every caller gets a PendingWrite whose ticket is settled on the owner's thread by
 * deliverCompletions, which resumes any coroutine awaiting it. Lists are stored one row per item
 * with gapped positions, so a rewritten list touches only the rows that differ. At open, and when
 * a write meets damage, readable values are salvaged into a new file, unreadable ones are copied
 * to quarantined_preferences, and damage notices are raised; if no file can be used, the store
 * stays memory only and every write reports the reason.
 */
#include "core/preference_store.h"

#include "core/logging.h"
#include "core/sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMetaObject>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <deque>
#include <mutex>
#include <thread>

namespace vovedi {

// Sums the piece sizes first so the result is allocated once; pieces "ab" and "cde" reserve 5
// bytes and give "abcde".
std::string TextPieces::joined() const
{
    size_t size = 0;
    for (const auto &piece : pieces)
        size += piece->size();
    std::string text;
    text.reserve(size);
    for (const auto &piece : pieces)
        text += *piece;
    return text;
}

namespace detail {

// Shared by the caller's PendingWrite and the writer's completed list; finished and error are set
// only by deliverCompletions on the owner's thread, and waiter is the coroutine to resume then.
struct WriteTicket {
    bool finished = false;
    QString error;
    std::coroutine_handle<> waiter;
};

} // namespace detail

PendingWrite::PendingWrite(std::shared_ptr<detail::WriteTicket> ticket) : m_ticket(std::move(ticket))
{
}

// The ticket itself may outlive this object through the completed list; delivery then only sets
// its fields.
PendingWrite::~PendingWrite()
{
    // A coroutine destroyed while it waited must not be resumed later.
    if (m_ticket)
        m_ticket->waiter = nullptr;
}

// True only after deliverCompletions has run for this ticket, not as soon as the writer committed.
bool PendingWrite::isFinished() const
{
    return m_ticket->finished;
}

QString PendingWrite::errorText() const
{
    return m_ticket->error;
}

// A write whose result was already delivered lets the coroutine go on without suspending.
bool PendingWrite::await_ready() const noexcept
{
    return m_ticket->finished;
}

// deliverCompletions resumes the stored handle on the owner's thread once the batch holding this
// write has ended.
void PendingWrite::await_suspend(std::coroutine_handle<> waiter)
{
    m_ticket->waiter = waiter;
}

// An empty error text means the write reached the file; any other text is thrown as
// PreferenceStoreError inside the awaiting coroutine.
void PendingWrite::await_resume() const
{
    if (!m_ticket->error.isEmpty())
        throw PreferenceStoreError(m_ticket->error.toStdString());
}

namespace {

// A list kept as rows has its row in `preferences` with type 'stringList' and a NULL value;
// its items are in preference_list_items. Positions only order the items: they leave gaps, so
// adding at either end or between two items writes only the new rows.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS preferences (
    key   TEXT PRIMARY KEY NOT NULL,
    type  TEXT NOT NULL,
    value ANY
) STRICT;
CREATE TABLE IF NOT EXISTS quarantined_preferences (
    id             INTEGER PRIMARY KEY,
    key            TEXT NOT NULL,
    type           TEXT,
    value          ANY,
    reason         TEXT NOT NULL,
    quarantined_at TEXT NOT NULL
) STRICT;
CREATE TABLE IF NOT EXISTS preference_list_items (
    key      TEXT NOT NULL,
    position INTEGER NOT NULL,
    value    TEXT NOT NULL,
    PRIMARY KEY (key, position)
) STRICT, WITHOUT ROWID;
)sql";

// Room left between neighbouring items of a list written afresh.
constexpr qint64 kPositionGap = qint64(1) << 20;
// A list difference needing more insertions and deletions than this (after equal ends are set
// apart) is written as "delete the changed middle, insert the new one" without looking for
// items the two middles share.
constexpr int kMaxListEdits = 64;

// Kept in memory: what the caller wrote. Text pieces stay unjoined until someone reads them.
using MemoryValue = std::variant<bool, qint64, double, QString, QStringList, TextPieces>;

// What the file holds for one key, as the writer thread last committed it.
struct StoredValue {
    // For a list kept as rows this is the QStringList of its items, as committed.
    MemoryValue value;
    // writeList always stores lists as rows; false for scalars and for a list read in the
    // one-array form.
    bool asRows = false; // a list kept as rows
    // Ascending and in step with the list's items; writeListDifference uses them to delete and
    // keep rows without reading the file. Empty when asRows is false.
    std::vector<qint64> positions; // one per item of a list kept as rows
};

// The text stored in preferences.type and used in messages; "?" is returned only for a value
// outside the enum.
constexpr const char *typeName(PreferenceType type)
{
    switch (type) {
    case PreferenceType::Bool:
        return "bool";
    case PreferenceType::Int:
        return "int";
    case PreferenceType::Double:
        return "double";
    case PreferenceType::String:
        return "string";
    case PreferenceType::StringList:
        return "stringList";
    }
    return "?";
}

// Indexes follow MemoryValue's order: 3 (QString) and 5 (TextPieces) are both reported and stored
// as String, 4 is the QStringList.
PreferenceType typeOfValue(const MemoryValue &value)
{
    switch (value.index()) {
    case 0:
        return PreferenceType::Bool;
    case 1:
        return PreferenceType::Int;
    case 2:
        return PreferenceType::Double;
    case 3:
    case 5:
        return PreferenceType::String;
    default:
        return PreferenceType::StringList;
    }
}

// Stateless decoding with hasError() makes invalid bytes give nullopt instead of a text with
// replacement characters.
std::optional<QString> decodeUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Makes the one-array form of a list held in memory, for a quarantine row; each item goes in as
// UTF-8.
std::string encodeStringList(const QStringList &list)
{
    auto array = nlohmann::json::array();
    for (const QString &item : list)
        array.push_back(item.toStdString());
    return array.dump();
}

// A JSON array of texts whose bytes are copied as they are, valid UTF-8 or not: what a list
// that could not be read looks like in the quarantine table.
std::string rawJsonArray(const std::vector<std::string> &items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"';
        for (const char c : items[i]) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
        out += '"';
    }
    return out + "]";
}

// Reads one stored row back into a value; throws std::runtime_error with the reason when
// the row cannot be understood.
MemoryValue decodeRow(std::string_view type, const sqlite::Statement &row)
{
    // The storage class of column 2 is checked against the declared type, since the STRICT table's
    // ANY column keeps whatever class was bound.
    const int storage = row.columnType(2);
    const auto require = [&](int expected) {
        if (storage != expected)
            throw std::runtime_error(
                    "stored as SQLite type " + std::to_string(storage) + " for a " + std::string(type));
    };
    // Only 0 and 1 are booleans; a stored 2 under type bool is a reason to set the row aside, not
    // true.
    if (type == "bool") {
        require(SQLITE_INTEGER);
        const qint64 v = row.columnInt(2);
        if (v != 0 && v != 1)
            throw std::runtime_error("boolean out of range");
        return v == 1;
    }
    if (type == "int") {
        require(SQLITE_INTEGER);
        return row.columnInt(2);
    }
    if (type == "double") {
        if (storage == SQLITE_NULL) // SQLite keeps NaN as NULL
            return std::numeric_limits<double>::quiet_NaN();
        require(SQLITE_FLOAT);
        return row.columnDouble(2);
    }
    // Raw bytes are decoded here rather than taken as text, so invalid UTF-8 is caught instead of
    // being converted.
    if (type == "string") {
        require(SQLITE_TEXT);
        auto text = decodeUtf8(row.columnBytes(2));
        if (!text)
            throw std::runtime_error("text is not valid UTF-8");
        return *text;
    }
    if (type == "stringList") {
        // The form older versions wrote: the whole list as one JSON array.
        require(SQLITE_TEXT);
        const std::string_view bytes = row.columnBytes(2);
        const auto json = nlohmann::json::parse(bytes.begin(), bytes.end()); // throws on damage
        if (!json.is_array())
            throw std::runtime_error("list is not a JSON array");
        QStringList list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (const auto &item : json) {
            if (!item.is_string())
                throw std::runtime_error("list holds a value that is not text");
            const auto &s = item.get_ref<const std::string &>();
            list.push_back(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
        }
        return list;
    }
    // An unknown type throws like any damage, so loadAll moves the key to quarantine and salvage
    // sets it aside.
    throw std::runtime_error("unknown type '" + std::string(type) + "'");
}

// A NULL value under type stringList marks a list kept as rows; any other stringList row is the
// one-array form decodeRow reads.
bool isRowsList(std::string_view type, const sqlite::Statement &row)
{
    return type == "stringList" && row.columnType(2) == SQLITE_NULL;
}

// One column's value exactly as SQLite holds it, for copying a row into another file.
struct RawValue {
    // The SQLite storage class; only the member that matches it (integer, real or bytes) carries
    // the value.
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    std::string bytes;

    // Bytes are copied because a statement's column memory lasts only until its next step.
    static RawValue of(const sqlite::Statement &row, int column)
    {
        RawValue raw;
        raw.type = row.columnType(column);
        if (raw.type == SQLITE_INTEGER)
            raw.integer = row.columnInt(column);
        else if (raw.type == SQLITE_FLOAT)
            raw.real = row.columnDouble(column);
        else if (raw.type != SQLITE_NULL)
            raw.bytes = std::string(row.columnBytes(column));
        return raw;
    }
    // A TEXT value from bytes taken as they are, which may be raw bytes copied from a damaged
    // file.
    static RawValue text(std::string text)
    {
        RawValue raw;
        raw.type = SQLITE_TEXT;
        raw.bytes = std::move(text);
        return raw;
    }
    // SQLITE_NULL, and any class not listed, binds NULL.
    void bindTo(sqlite::Statement &statement, int index) const
    {
        switch (type) {
        case SQLITE_INTEGER:
            statement.bind(index, integer);
            break;
        case SQLITE_FLOAT:
            statement.bind(index, real);
            break;
        case SQLITE_TEXT:
            statement.bind(index, std::string_view(bytes));
            break;
        case SQLITE_BLOB:
            statement.bindBlob(index, bytes);
            break;
        default:
            statement.bindNull(index);
        }
    }
};

// The five columns of a quarantined_preferences row in insert order; id is left to SQLite.
struct QuarantineRow {
    RawValue key, type, value, reason, quarantinedAt;
};

// The stored form of a value that is set aside while it is still whole in memory.
QuarantineRow quarantineRowOf(const QString &key, const MemoryValue &value, const QString &reason,
        const QString &now)
{
    // Used while a damaged file is replaced, so the value comes from memory instead of being
    // copied by SQL from the old file.
    QuarantineRow row;
    row.key = RawValue::text(key.toStdString());
    row.type = RawValue::text(typeName(typeOfValue(value)));
    std::visit(
            [&](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>) {
                    row.value.type = SQLITE_INTEGER;
                    row.value.integer = v ? 1 : 0;
                } else if constexpr (std::is_same_v<V, qint64>) {
                    row.value.type = SQLITE_INTEGER;
                    row.value.integer = v;
                } else if constexpr (std::is_same_v<V, double>) {
                    // NaN goes in as NULL, matching decodeRow, which reads a NULL double as NaN.
                    row.value.type = std::isnan(v) ? SQLITE_NULL : SQLITE_FLOAT;
                    row.value.real = v;
                } else if constexpr (std::is_same_v<V, QString>) {
                    row.value = RawValue::text(v.toStdString());
                } else if constexpr (std::is_same_v<V, QStringList>) {
                    // A list becomes one JSON array, the same shape copyToQuarantine builds with
                    // json_group_array for a list kept as rows.
                    row.value = RawValue::text(encodeStringList(v));
                } else {
                    row.value = RawValue::text(v.joined());
                }
            },
            value);
    row.reason = RawValue::text(reason.toStdString());
    row.quarantinedAt = RawValue::text(now.toStdString());
    return row;
}

void insertQuarantineRow(sqlite::Connection &db, const QuarantineRow &row)
{
    // One new statement per row; rows go in in the order the caller passes them, so their ids keep
    // that order.
    sqlite::Statement insert(db,
            "INSERT INTO quarantined_preferences (key, type, value, reason, quarantined_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5)");
    row.key.bindTo(insert, 1);
    row.type.bindTo(insert, 2);
    row.value.bindTo(insert, 3);
    row.reason.bindTo(insert, 4);
    row.quarantinedAt.bindTo(insert, 5);
    insert.step();
}

// Copies the value stored under the key, a list kept as rows as one JSON array, into the
// quarantine table.
void copyToQuarantine(sqlite::Connection &db, const QString &key, const QString &reason, const QString &now)
{
    // One INSERT…SELECT copies type and value as the file holds them, with ?1 used twice; when the
    // key has no row in preferences nothing is inserted.
    sqlite::Statement copy(db,
            "INSERT INTO quarantined_preferences (key, type, value, reason, quarantined_at) "
            "SELECT key, type, CASE WHEN type = 'stringList' AND value IS NULL THEN "
            "(SELECT json_group_array(value) FROM (SELECT value FROM preference_list_items "
            "WHERE key = ?1 ORDER BY position)) ELSE value END, ?2, ?3 "
            "FROM preferences WHERE key = ?1");
    copy.bind(1, key).bind(2, reason).bind(3, now).step();
}

void deleteListRows(sqlite::Connection &db, const QString &key)
{
    // Drops every item row of the key; needed whenever a list kept as rows is removed, replaced by
    // a scalar or written afresh.
    sqlite::Statement remove(db, "DELETE FROM preference_list_items WHERE key = ?1");
    remove.bind(1, key).step();
}

// Same data pointer and size means the same text without comparing characters; equal texts in
// different buffers still match through ==.
bool sameItem(const QString &a, const QString &b)
{
    // Most items of a rewritten list are the very strings written last time.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The pairs (i, j) of a[i] == b[j] kept by a shortest script of insertions and deletions that
// turns a into b (Myers' greedy algorithm), in increasing order; nullopt when that script would
// need more than maxEdits steps.
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> commonItems(
        const QString *a, qsizetype n, const QString *b, qsizetype m, int maxEdits)
{
    // The search stops after `limit` edits; v is indexed by diagonal k = x - y, shifted by
    // `offset` so k from -limit-1 to limit+1 is a valid index. For n = 3, m = 2 and maxEdits 64,
    // limit is 5, offset 6 and v holds 13 entries.
    const qsizetype limit = std::min<qsizetype>(n + m, maxEdits);
    const qsizetype offset = limit + 1;
    std::vector<qsizetype> v(static_cast<size_t>(2 * limit + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    const auto at = [&](std::vector<qsizetype> &row, qsizetype k) -> qsizetype & {
        return row[static_cast<size_t>(offset + k)];
    };
    // A copy of v is kept before each round so the backtrack can tell which diagonal each step
    // came from.
    for (qsizetype d = 0; d <= limit; ++d) {
        trace.push_back(v);
        for (qsizetype k = -d; k <= d; k += 2) {
            // Step down (an insertion, from diagonal k+1) at the lower edge or when k+1 reached
            // further; otherwise step right (a deletion, from k-1, one item further in a).
            qsizetype x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
            qsizetype y = x - k;
            // Follows the run of equal items along the diagonal; these runs are the pairs
            // returned.
            while (x < n && y < m && sameItem(a[x], b[y])) {
                ++x;
                ++y;
            }
            at(v, k) = x;
            // Reaching (n, m) means a script of d edits was found; d is the smallest, since rounds
            // go up one edit at a time.
            if (x < n || y < m)
                continue;
            std::vector<std::pair<qsizetype, qsizetype>> pairs;
            // Walks back from step d to 0 with the same choice rule as forwards; the diagonal run
            // between the previous point and the current one gives the pairs. For a = [A,B,C] and
            // b = [A,C] the answer after one edit is (0,0) and (2,1).
            for (qsizetype step = d; step >= 0; --step) {
                std::vector<qsizetype> &before = trace[static_cast<size_t>(step)];
                const qsizetype kk = x - y;
                const qsizetype previousK = (kk == -step || (kk != step && at(before, kk - 1) < at(before, kk + 1)))
                        ? kk + 1
                        : kk - 1;
                const qsizetype previousX = step == 0 ? 0 : at(before, previousK);
                const qsizetype previousY = step == 0 ? 0 : previousX - previousK;
                while (x > previousX && y > previousY) {
                    --x;
                    --y;
                    pairs.emplace_back(x, y);
                }
                x = previousX;
                y = previousY;
            }
            // Pairs were collected from the end backwards.
            std::reverse(pairs.begin(), pairs.end());
            return pairs;
        }
    }
    // More than `limit` edits would be needed; the caller then matches nothing in the middles.
    return std::nullopt;
}

// Positions for the items of `assigned` still without one, between their kept neighbours.
// False when some gap has no room left.
bool placeNewItems(std::vector<std::optional<qint64>> &assigned)
{
    // Fills each run of items without a position, one run at a time, from the kept neighbours on
    // either side of it.
    const qsizetype m = static_cast<qsizetype>(assigned.size());
    qsizetype j = 0;
    while (j < m) {
        if (assigned[static_cast<size_t>(j)]) {
            ++j;
            continue;
        }
        qsizetype end = j;
        while (end < m && !assigned[static_cast<size_t>(end)])
            ++end;
        const qint64 count = end - j;
        const bool hasLow = j > 0;
        const bool hasHigh = end < m;
        const qint64 low = hasLow ? assigned[static_cast<size_t>(j - 1)].value_or(0) : 0;
        const qint64 high = hasHigh ? assigned[static_cast<size_t>(end)].value_or(0) : 0;
        for (qint64 i = 0; i < count; ++i) {
            qint64 position = 0;
            // No kept item anywhere: positions 0, gap, 2·gap, as a fresh list gets.
            if (!hasLow && !hasHigh) {
                position = i * kPositionGap;
            } else if (!hasLow) {
                // Before the first kept item, at gap spacing below it; with high 0 and two items
                // they get -2·gap and -gap. False when that would pass the lowest qint64.
                if (high < std::numeric_limits<qint64>::min() + count * kPositionGap)
                    return false;
                position = high - (count - i) * kPositionGap;
            } else if (!hasHigh) {
                // After the last kept item, at gap spacing above it, unless that passes the
                // highest qint64.
                if (low > std::numeric_limits<qint64>::max() - count * kPositionGap)
                    return false;
                position = low + (i + 1) * kPositionGap;
            } else {
                // Unsigned, so that the span of two far-apart positions cannot overflow.
                const quint64 span = quint64(high) - quint64(low);
                // The span must exceed count so each step is at least 1 and every position lies
                // strictly between the neighbours; low 0, high 2^20 and three items give step 2^18
                // and positions 2^18, 2^19 and 3·2^18.
                if (span <= quint64(count))
                    return false;
                const quint64 step = span / quint64(count + 1);
                position = qint64(quint64(low) + step * quint64(i + 1));
            }
            assigned[static_cast<size_t>(j + i)] = position;
        }
        j = end;
    }
    return true;
}

// One queued change; every caller whose write was merged into it adds a ticket, and all its
// tickets get the result of the batch it ran in.
struct Operation {
    // Quarantine copies the stored value aside and leaves the key as it is.
    enum class Kind { Write, Remove, Quarantine } kind = Kind::Write;
    QString key;
    // Unused for Remove and Quarantine.
    MemoryValue value;
    QString reason; // for Quarantine
    std::vector<std::shared_ptr<detail::WriteTicket>> tickets;
};

// Reads a table in key order; if damage stops the read, reads on backwards from the end until
// it meets what was read forwards. Returns how many rows the forward read gave, or nullopt
// when the whole table was read.
template<typename Row, typename Read, typename Before>
std::optional<size_t> readAround(sqlite::Connection &db, std::string_view forwardSql,
        std::string_view backwardSql, Read read, Before before, std::vector<Row> &rows)
{
    // A forward read that fails keeps the rows it gave before the failure.
    try {
        sqlite::Statement scan(db, forwardSql);
        while (scan.step())
            rows.push_back(read(scan));
        return std::nullopt;
    } catch (const std::exception &) {
    }
    // The count of forward rows, which is also where the backward rows start in `rows`.
    const size_t forward = rows.size();
    try {
        sqlite::Statement scan(db, backwardSql);
        while (scan.step()) {
            Row row = read(scan);
            // The backward read ends at the first row not after the last forward one, so no row is
            // taken twice: forward a, b then failure, backward e, d, c, b gives a, b, e, d, c.
            if (forward > 0 && !before(rows[forward - 1], row))
                break;
            rows.push_back(std::move(row));
        }
    } catch (const std::exception &) {
    }
    // Any returned count means some rows may lie between the two stops and be lost; callers mark
    // the result incomplete.
    return forward;
}

// The quarantine table, as far as it can be read, oldest first.
std::vector<QuarantineRow> readQuarantine(sqlite::Connection &db, bool &incomplete)
{
    // Each row is paired with its id so the original order can be restored after a two-way read.
    std::vector<std::pair<QuarantineRow, qint64>> quarantine;
    if (readAround(db,
                "SELECT key, type, value, reason, quarantined_at, id FROM quarantined_preferences "
                "ORDER BY id",
                "SELECT key, type, value, reason, quarantined_at, id FROM quarantined_preferences "
                "ORDER BY id DESC",
                [](const sqlite::Statement &row) {
                    return std::pair {QuarantineRow {RawValue::of(row, 0), RawValue::of(row, 1),
                                              RawValue::of(row, 2), RawValue::of(row, 3), RawValue::of(row, 4)},
                            row.columnInt(5)};
                },
                [](const auto &a, const auto &b) { return a.second < b.second; }, quarantine))
        incomplete = true;
    // Backward rows arrived in descending id order; sorting by id puts the oldest first again.
    std::sort(quarantine.begin(), quarantine.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    std::vector<QuarantineRow> rows;
    for (auto &[row, id] : quarantine)
        rows.push_back(std::move(row));
    return rows;
}

// Why an existing file cannot be read and written by this process, or nothing.
QString cannotUse(const QString &path)
{
    // A trial read-write open; openFile treats a non-empty answer as a reason to move the file
    // aside and start a new one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // errno is read right after the failed open, before anything could change it.
    if (errno != EACCES && errno != EPERM)
        return {}; // absent, or a problem that opening will report
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

struct PreferenceStore::Impl {
    QString filePath;
    std::unique_ptr<sqlite::Connection> db; // null when memory only
    QString unavailableReason; // guarded by mutex once the writer runs
    // Atomic because recoverFromDamage clears it on the writer thread while isPersistent reads it
    // on the owner's.
    std::atomic<bool> persistent = false;
    // What callers see: setters and remove change it before queueing, so reads return the new
    // value at once, whether or not the write later succeeds.
    QHash<QString, MemoryValue> memory;
    // Starts from the quarantine table's row count and grows by one for each quarantine call that
    // queues a copy.
    int quarantined = 0;
    QStringList damageNotices; // not yet taken
    // Every notice text added so far; the same text is never queued or signalled twice in the
    // store's life.
    QSet<QString> noticesGiven;

    // What the file holds. Built while opening; afterwards the writer thread's alone.
    QHash<QString, StoredValue> stored;

    // Shared with the writer thread.
    std::mutex mutex;
    // The writer waits on this for a queued operation or for stopping.
    std::condition_variable wake;
    // flush waits on this until the queue is empty and no batch runs.
    std::condition_variable idle;
    // Operations not yet taken by the writer, in call order.
    std::deque<std::shared_ptr<Operation>> queue;
    // The queued operation a new write of the key may replace, while the writer has not taken it.
    QHash<QString, std::shared_ptr<Operation>> coalescible;
    // Set while a batch taken from the queue is applied; the queue is already empty then, so flush
    // needs this as well.
    bool busy = false;
    bool stopping = false;
    // Tickets with their error text (empty for success), waiting for deliverCompletions on the
    // owner's thread.
    std::vector<std::pair<std::shared_ptr<detail::WriteTicket>, QString>> completed;
    // At most one queued deliverCompletions call at a time; deliverCompletions clears it when it
    // runs.
    bool deliveryPosted = false;
    // Never started when the file could not be used; enqueue tells the two cases apart by
    // joinable().
    std::thread writer;

    // Values to start a new file from, and rows for its quarantine table.
    struct Salvage {
        // What the new file starts with; applied as ordinary writes, so positions here are
        // ignored.
        QHash<QString, StoredValue> values;
        // Rows to insert into the new file's quarantine table, in this order.
        std::vector<QuarantineRow> quarantine;
        bool incomplete = false; // some stored data could not be read at all
    };
    // The previous value of each key a batch changed, to restore when the batch fails.
    using Undo = QHash<QString, std::optional<StoredValue>>;

    void openFile(QStringList &noticePaths);
    void configure();
    [[nodiscard]] QString quickCheck();
    void loadAll(QStringList &noticePaths);
    [[nodiscard]] Salvage salvage();
    void startNewFile(const Salvage &salvage, const QString &why, QStringList &noticePaths);
    QString moveDamagedFileAside(const QString &why);
    void apply(const Operation &op, const QString &now, Undo &undo);
    [[nodiscard]] StoredValue writeList(const QString &key, const QStringList &items, const StoredValue *old);
    [[nodiscard]] std::optional<std::vector<qint64>> writeListDifference(
            const QString &key, const StoredValue &old, const QStringList &items);
    QString recoverFromDamage(const std::deque<std::shared_ptr<Operation>> &batch, const QString &why,
            QStringList &noticePaths);
    void writerLoop(PreferenceStore *owner);
    PendingWrite enqueue(PreferenceStore *owner, std::shared_ptr<Operation> op);
};

// Returns the name the file moved to, which goes into the log and the damage notice.
QString PreferenceStore::Impl::moveDamagedFileAside(const QString &why)
{
    // Closed without a checkpoint, so the damaged file and its WAL move aside as they are.
    if (db)
        sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.reset();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = filePath + QStringLiteral(".damaged-") + stamp;
    // A second move within the same second gets -2, then -3, after the stamp.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = filePath + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // The empty suffix is the database file itself; its WAL and shared-memory files move with the
    // same new name so they stay paired.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(filePath + suffix))
            QFile::rename(filePath + suffix, aside + suffix);
    }
    qCWarning(lcStore).noquote() << QStringLiteral("Preference file %1 is damaged (%2); it was moved "
                                                   "to %3 and a new file started")
                                            .arg(filePath, why, aside);
    return aside;
}

void PreferenceStore::Impl::configure()
{
    // The schema statements create tables only when absent, so configure is run on existing and
    // new files alike.
    db->execute("PRAGMA journal_mode=WAL");
    // WAL with NORMAL survives a killed process; only a power cut may lose the newest
    // writes, never tear one.
    db->execute("PRAGMA synchronous=NORMAL");
    db->execute(kSchema);
}

QString PreferenceStore::Impl::quickCheck()
{
    QStringList problems;
    // Up to five problems are reported; SQLite answers a single row "ok" when it finds none.
    sqlite::Statement check(*db, "PRAGMA quick_check(5)");
    while (check.step())
        problems.push_back(check.columnText(0));
    if (problems == QStringList {QStringLiteral("ok")})
        return {};
    return problems.join(QStringLiteral("; "));
}

void PreferenceStore::Impl::openFile(QStringList &noticePaths)
{
    // Creates the folder, so a first start can create the file.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    try {
        if (const QString why = cannotUse(filePath); !why.isEmpty()) {
            // Another user's file, say: kept aside as it is, so that a new one saves the changes.
            Salvage nothing;
            // Marked incomplete because nothing of the old file was read.
            nothing.incomplete = true;
            startNewFile(nothing, why, noticePaths);
            return;
        }
        // Opening, configure and quickCheck may throw sqlite::Error; the handler below decides
        // between a new file and memory only.
        db = std::make_unique<sqlite::Connection>(filePath);
        configure();
        const QString problem = quickCheck();
        if (problem.isEmpty()) {
            loadAll(noticePaths);
            return;
        }
        // Damage found by the check: what can still be read is salvaged before the file moves
        // aside.
        startNewFile(salvage(), problem, noticePaths);
        return;
    } catch (const sqlite::Error &error) {
        unavailableReason = QString::fromStdString(error.what());
        if (error.isDamage()) {
            try {
                // Not a database at all, or too damaged to look into: nothing can be read.
                Salvage nothing;
                nothing.incomplete = true;
                // A connection that exists (configure or the check failed) is salvaged from; when
                // the file would not even open, nothing is kept.
                startNewFile(db ? salvage() : nothing, unavailableReason, noticePaths);
                return;
            } catch (const sqlite::Error &again) {
                // A second failure leaves the store memory only.
                unavailableReason = QString::fromStdString(again.what());
            }
        }
    }
    // Reached for errors that are not damage and for a failed new file: with no connection the
    // constructor starts no writer, and every write fails with unavailableReason.
    db.reset();
    stored.clear();
    qCWarning(lcStore).noquote() << QStringLiteral("Preference file %1 cannot be used (%2); "
                                                   "preferences are kept in memory only")
                                            .arg(filePath, unavailableReason);
}

void PreferenceStore::Impl::loadAll(QStringList &noticePaths)
{
    std::vector<std::pair<QString, QString>> unreadable;
    QSet<QString> rowsLists;
    {
        // First pass over preferences; a list kept as rows gets an empty list here and its items
        // in the second pass.
        sqlite::Statement rows(*db, "SELECT key, type, value FROM preferences");
        while (rows.step()) {
            const QString key = rows.columnText(0);
            if (isRowsList(rows.columnBytes(1), rows)) {
                rowsLists.insert(key);
                stored.insert(key, {QStringList(), true, {}});
                continue;
            }
            try {
                stored.insert(key, {decodeRow(rows.columnBytes(1), rows), false, {}});
            } catch (const std::exception &error) {
                // Unreadable rows are not loaded; they are moved to quarantine below.
                unreadable.emplace_back(key, QString::fromStdString(error.what()));
            }
        }
    }
    QSet<QString> orphans;
    {
        // Items sorted by key and position, so each list's items arrive together and its positions
        // ascend.
        sqlite::Statement items(*db, "SELECT key, position, value FROM preference_list_items ORDER BY key, position");
        QString key;
        std::string keyBytes;
        bool started = false;
        StoredValue *list = nullptr;
        bool readable = true;
        // A list with any item that is not valid UTF-8 is dropped whole and treated as unreadable.
        const auto finish = [&] {
            if (list && !readable) {
                unreadable.emplace_back(key, QStringLiteral("a list item is not valid UTF-8"));
                stored.remove(key);
            }
        };
        while (items.step()) {
            // A new key is noticed by comparing the raw bytes of the key column with the previous
            // key's.
            if (!started || items.columnBytes(0) != keyBytes) {
                started = true;
                finish();
                key = items.columnText(0);
                keyBytes = std::string(items.columnBytes(0));
                readable = true;
                // Items whose key has no list row are orphans and are moved aside below.
                list = rowsLists.contains(key) ? &stored[key] : nullptr;
                if (!list)
                    orphans.insert(key);
            }
            if (!list || !readable)
                continue;
            const auto text = decodeUtf8(items.columnBytes(2));
            if (!text) {
                readable = false;
                continue;
            }
            // The list was inserted as a QStringList in the first pass, so std::get cannot fail.
            std::get<QStringList>(list->value).push_back(*text);
            list->positions.push_back(items.columnInt(1));
        }
        finish();
    }
    // A clean file is not written to at open.
    if (unreadable.empty() && orphans.isEmpty())
        return;

    // One transaction, so each copy and the deletion it allows land together.
    sqlite::Transaction transaction(*db);
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    for (const auto &[key, reason] : unreadable) {
        // The copy reads the row before it is deleted; for a list kept as rows it gathers the
        // items into one JSON array.
        copyToQuarantine(*db, key, reason, now);
        sqlite::Statement remove(*db, "DELETE FROM preferences WHERE key = ?1");
        remove.bind(1, key).step();
        deleteListRows(*db, key);
        qCWarning(lcStore).noquote() << QStringLiteral("Preference '%1' could not be read (%2); its "
                                                       "stored value was moved to "
                                                       "quarantined_preferences in %3")
                                                .arg(key, reason, filePath);
    }
    for (const QString &key : std::as_const(orphans)) {
        sqlite::Statement copy(*db,
                "INSERT INTO quarantined_preferences (key, type, value, reason, quarantined_at) "
                "SELECT ?1, 'stringList', (SELECT json_group_array(value) FROM (SELECT value FROM "
                "preference_list_items WHERE key = ?1 ORDER BY position)), ?2, ?3");
        copy.bind(1, key).bind(2, QStringLiteral("list items without their list")).bind(3, now).step();
        deleteListRows(*db, key);
        qCWarning(lcStore).noquote() << QStringLiteral("Items of a list '%1' were stored without the list; "
                                                       "they were moved to quarantined_preferences in %2")
                                                .arg(key, filePath);
    }
    transaction.commit();
    // Raises a damage notice naming this file once the constructor has finished opening.
    noticePaths.push_back(filePath);
}

PreferenceStore::Impl::Salvage PreferenceStore::Impl::salvage()
{
    Salvage salvage;
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);

    struct PreferenceRow {
        std::string key;
        RawValue type, value;
    };
    std::vector<PreferenceRow> preferences;
    // Keys stay as bytes so the `before` check compares them in the same byte order that ORDER BY
    // key uses.
    const auto readPreference = [](const sqlite::Statement &row) {
        return PreferenceRow {std::string(row.columnBytes(0)), RawValue::of(row, 1), RawValue::of(row, 2)};
    };
    // A read that stopped marks the salvage incomplete.
    if (readAround(*db, "SELECT key, type, value FROM preferences ORDER BY key",
                "SELECT key, type, value FROM preferences ORDER BY key DESC", readPreference,
                [](const PreferenceRow &a, const PreferenceRow &b) { return a.key < b.key; }, preferences))
        salvage.incomplete = true;

    struct ItemRow {
        std::string key;
        qint64 position;
        std::string value;
    };
    std::vector<ItemRow> items;
    const auto readItem = [](const sqlite::Statement &row) {
        return ItemRow {std::string(row.columnBytes(0)), row.columnInt(1), std::string(row.columnBytes(2))};
    };
    const auto itemBefore = [](const ItemRow &a, const ItemRow &b) {
        return std::tie(a.key, a.position) < std::tie(b.key, b.position);
    };
    const std::optional<size_t> forwardItems = readAround(*db,
            "SELECT key, position, value FROM preference_list_items ORDER BY key, position",
            "SELECT key, position, value FROM preference_list_items ORDER BY key DESC, position DESC", readItem,
            itemBefore, items);
    // After a stopped read, only the lists wholly before where the forward read stopped, or
    // wholly after where the backward one did, are known to be complete.
    std::optional<std::string> forwardStop;
    std::optional<std::string> backwardStop;
    if (forwardItems) {
        if (*forwardItems > 0)
            forwardStop = items[*forwardItems - 1].key;
        if (items.size() > *forwardItems)
            backwardStop = items.back().key;
    }
    const auto listComplete = [&](const std::string &key) {
        // Forward read stopped in the items of "b", backward one in those of "d": "a" and "e"
        // count as complete, "b", "c" and "d" do not.
        return !forwardItems || (forwardStop && key < *forwardStop) || (backwardStop && key > *backwardStop);
    };
    // Backward rows arrived in descending order; sorting makes each key's pointers follow position
    // order.
    std::sort(items.begin(), items.end(), itemBefore);
    // Pointers into `items` stay valid because `items` is not changed after this.
    std::map<std::string, std::vector<const ItemRow *>> itemsOf;
    for (const ItemRow &item : items)
        itemsOf[item.key].push_back(&item);

    for (const PreferenceRow &row : preferences) {
        const QString key = QString::fromUtf8(row.key.data(), qsizetype(row.key.size()));
        // A type column that is not text becomes empty, which decodeRow rejects as an unknown
        // type.
        const std::string_view type = row.type.type == SQLITE_TEXT ? std::string_view(row.type.bytes) : "";
        const auto setAside = [&](RawValue value, const QString &reason) {
            salvage.quarantine.push_back({RawValue::text(row.key), row.type, std::move(value),
                    RawValue::text(reason.toStdString()), RawValue::text(now.toStdString())});
        };
        if (type == "stringList" && row.value.type == SQLITE_NULL) {
            // A list that may be missing items is neither kept nor set aside; only the incomplete
            // flag records it.
            if (!listComplete(row.key)) {
                salvage.incomplete = true;
                continue;
            }
            const auto found = itemsOf.find(row.key);
            std::vector<std::string> raw;
            QStringList list;
            bool readable = true;
            // A list row with no items is an empty list.
            if (found != itemsOf.end()) {
                for (const ItemRow *item : found->second) {
                    raw.push_back(item->value);
                    const auto text = decodeUtf8(item->value);
                    readable = readable && text;
                    if (text)
                        list.push_back(*text);
                }
                // Erased so that what is left in itemsOf afterwards are items without their list.
                itemsOf.erase(found);
            }
            if (readable)
                salvage.values.insert(key, {list, true, {}});
            else
                setAside(RawValue::text(rawJsonArray(raw)), QStringLiteral("a list item is not valid UTF-8"));
            continue;
        }
        // Read the row as the normal load does, through a one-row statement of the same shape.
        try {
            // Binding the raw value to SELECT ?1, ?2, ?3 gives column 2 the same storage class, so
            // decodeRow applies the checks a normal load does.
            sqlite::Statement probe(*db, "SELECT ?1, ?2, ?3");
            probe.bind(1, std::string_view(row.key));
            row.type.bindTo(probe, 2);
            row.value.bindTo(probe, 3);
            probe.step();
            salvage.values.insert(key, {decodeRow(type, probe), false, {}});
        } catch (const std::exception &error) {
            setAside(row.value, QString::fromStdString(error.what()));
        }
    }
    // Orphan items are set aside only when all of them could be read.
    for (const auto &[key, rows] : itemsOf) {
        if (!listComplete(key))
            continue;
        std::vector<std::string> raw;
        for (const ItemRow *item : rows)
            raw.push_back(item->value);
        salvage.quarantine.push_back({RawValue::text(key), RawValue::text("stringList"),
                RawValue::text(rawJsonArray(raw)), RawValue::text("list items without their list"),
                RawValue::text(now.toStdString())});
    }

    bool quarantineIncomplete = false;
    // Rows set aside in the damaged file are carried over before the new ones.
    std::vector<QuarantineRow> rows = readQuarantine(*db, quarantineIncomplete);
    salvage.incomplete = salvage.incomplete || quarantineIncomplete;
    // Rows set aside earlier come first, as they did in the damaged file.
    rows.insert(rows.end(), salvage.quarantine.begin(), salvage.quarantine.end());
    salvage.quarantine = std::move(rows);
    return salvage;
}

void PreferenceStore::Impl::startNewFile(const Salvage &salvage, const QString &why, QStringList &noticePaths)
{
    // The old file moves aside first, so the new one is made at the same path.
    const QString aside = moveDamagedFileAside(why);
    db = std::make_unique<sqlite::Connection>(filePath);
    configure();
    stored.clear();
    sqlite::Transaction transaction(*db);
    // There is nothing to restore here: a failure throws to the caller, which treats the store as
    // memory only.
    Undo ignored;
    for (auto it = salvage.values.cbegin(); it != salvage.values.cend(); ++it)
        apply({Operation::Kind::Write, it.key(), it->value, {}, {}}, {}, ignored);
    for (const QuarantineRow &row : salvage.quarantine)
        insertQuarantineRow(*db, row);
    transaction.commit();
    // Counts what `stored` holds after the salvage was applied.
    qCWarning(lcStore).noquote() << QStringLiteral("%1 of the values in %2 could be read and were kept%3")
                                            .arg(stored.size())
                                            .arg(aside,
                                                    salvage.incomplete ? QStringLiteral("; some could not be read")
                                                                       : QString());
    // The notice names the moved file, where the unreadable data now lies.
    noticePaths.push_back(aside);
}

void PreferenceStore::Impl::apply(const Operation &op, const QString &now, Undo &undo)
{
    if (op.kind == Operation::Kind::Quarantine) {
        // The key's value and `stored` stay as they are; only a copy is made.
        copyToQuarantine(*db, op.key, op.reason, now);
        return;
    }
    // Nothing is inserted into `stored` until the rows are written, so this stays valid.
    const auto found = stored.find(op.key);
    const StoredValue *old = found == stored.end() ? nullptr : &*found;
    // Called once the rows are written: the old value goes to the undo list, unless an earlier
    // operation of the batch put one there.
    const auto retire = [&] {
        // `found` is moved from here, and the line after retire() then replaces or removes it.
        // With write, quarantine, write of one key in a batch, the undo keeps the value from
        // before the batch.
        if (!undo.contains(op.key))
            undo.insert(op.key, old ? std::optional<StoredValue>(std::move(*found)) : std::nullopt);
    };
    if (op.kind == Operation::Kind::Remove) {
        // Removing a list kept as rows also drops its item rows.
        sqlite::Statement remove(*db, "DELETE FROM preferences WHERE key = ?1");
        remove.bind(1, op.key).step();
        if (old && old->asRows)
            deleteListRows(*db, op.key);
        retire();
        stored.remove(op.key);
        return;
    }

    StoredValue next;
    if (const QStringList *list = std::get_if<QStringList>(&op.value)) {
        // Lists always go through writeList, so the upsert below never sees one.
        next = writeList(op.key, *list, old);
    } else {
        sqlite::Statement upsert(*db,
                "INSERT INTO preferences (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
                "value = excluded.value");
        upsert.bind(1, op.key).bind(2, std::string_view(typeName(typeOfValue(op.value))));
        std::visit(
                [&](const auto &v) {
                    using V = std::decay_t<decltype(v)>;
                    // Text pieces are joined and bound as text, stored under type 'string'.
                    if constexpr (std::is_same_v<V, bool>)
                        upsert.bind(3, qint64(v ? 1 : 0));
                    else if constexpr (std::is_same_v<V, qint64> || std::is_same_v<V, double>)
                        upsert.bind(3, v);
                    else if constexpr (std::is_same_v<V, QString>)
                        upsert.bind(3, v);
                    else if constexpr (std::is_same_v<V, QStringList>)
                        Q_UNREACHABLE();
                    else
                        upsert.bind(3, std::string_view(v.joined()));
                },
                op.value);
        upsert.step();
        // A key that changes from a list kept as rows to a scalar loses its item rows.
        if (old && old->asRows)
            deleteListRows(*db, op.key);
        next.value = op.value;
    }
    retire();
    // `stored` changes only after the SQL succeeded; if a later operation throws, writerLoop
    // restores from `undo`.
    stored.insert(op.key, std::move(next));
}

StoredValue PreferenceStore::Impl::writeList(const QString &key, const QStringList &items, const StoredValue *old)
{
    if (old && old->asRows) {
        // nullopt means no room between two kept items: every item row is deleted and the list
        // written afresh; the preferences row is already right.
        if (auto positions = writeListDifference(key, *old, items))
            return {items, true, std::move(*positions)};
        deleteListRows(*db, key);
    } else {
        // The key held a scalar, the one-array form or nothing: its row becomes a stringList with
        // a NULL value.
        sqlite::Statement upsert(*db,
                "INSERT INTO preferences (key, type, value) VALUES (?1, 'stringList', NULL) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        upsert.bind(1, key).step();
    }
    std::vector<qint64> positions;
    positions.reserve(static_cast<size_t>(items.size()));
    sqlite::Statement insert(*db, "INSERT INTO preference_list_items (key, position, value) VALUES (?1, ?2, ?3)");
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Fresh positions 0, 2^20, 2·2^20…, leaving room for later inserts on either side and
        // between.
        positions.push_back(i * kPositionGap);
        // The one prepared statement is reset before each new binding.
        insert.reset();
        insert.bind(1, key).bind(2, positions.back()).bind(3, items.at(i)).step();
    }
    return {items, true, std::move(positions)};
}

std::optional<std::vector<qint64>> PreferenceStore::Impl::writeListDifference(
        const QString &key, const StoredValue &old, const QStringList &items)
{
    const QStringList &before = std::get<QStringList>(old.value);
    const qsizetype n = before.size();
    const qsizetype m = items.size();
    // Equal ends are set apart first; the suffix stops where the prefix ends so they never
    // overlap. Old [A,B,C,D] and new [A,X,C,D] give prefix 1, suffix 2 and middles [B] and [X].
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && sameItem(before.at(prefix), items.at(prefix)))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix
            && sameItem(before.at(n - 1 - suffix), items.at(m - 1 - suffix)))
        ++suffix;

    std::vector<std::optional<qint64>> assigned(static_cast<size_t>(m));
    std::vector<bool> kept(static_cast<size_t>(n), false); // rows of the old list that stay
    std::vector<bool> stays(static_cast<size_t>(m), false); // items of the new list already stored
    const auto keep = [&](qsizetype from, qsizetype to) {
        // A kept item takes its old row's position, so that row is neither deleted nor written.
        assigned[static_cast<size_t>(to)] = old.positions[static_cast<size_t>(from)];
        kept[static_cast<size_t>(from)] = true;
        stays[static_cast<size_t>(to)] = true;
    };
    for (qsizetype i = 0; i < prefix; ++i)
        keep(i, i);
    for (qsizetype i = 0; i < suffix; ++i)
        keep(n - 1 - i, m - 1 - i);
    // Only the middles are compared; beyond kMaxListEdits edits nothing in them is matched and all
    // their new items are written.
    if (const auto common = commonItems(before.constData() + prefix, n - prefix - suffix,
                items.constData() + prefix, m - prefix - suffix, kMaxListEdits)) {
        for (const auto &[from, to] : *common)
            keep(prefix + from, prefix + to);
    }
    if (!placeNewItems(assigned))
        return std::nullopt; // no room between two kept items: the caller writes the list afresh

    sqlite::Statement remove(*db, "DELETE FROM preference_list_items WHERE key = ?1 AND position = ?2");
    // Unkept rows go before any insert, since a new position can equal a deleted one: old [A,B,C]
    // at 0, 2^20, 2^21 and new [A,X,C] place X at 2^20, B's position.
    for (qsizetype i = 0; i < n; ++i) {
        if (kept[static_cast<size_t>(i)])
            continue;
        remove.reset();
        remove.bind(1, key).bind(2, old.positions[static_cast<size_t>(i)]).step();
    }
    std::vector<qint64> positions(static_cast<size_t>(m));
    sqlite::Statement insert(*db, "INSERT INTO preference_list_items (key, position, value) VALUES (?1, ?2, ?3)");
    for (qsizetype j = 0; j < m; ++j) {
        positions[static_cast<size_t>(j)] = *assigned[static_cast<size_t>(j)];
        if (stays[static_cast<size_t>(j)])
            continue;
        insert.reset();
        insert.bind(1, key).bind(2, positions[static_cast<size_t>(j)]).bind(3, items.at(j)).step();
    }
    // The new positions, in step with items, become the stored value's positions.
    return positions;
}

QString PreferenceStore::Impl::recoverFromDamage(
        const std::deque<std::shared_ptr<Operation>> &batch, const QString &why, QStringList &noticePaths)
{
    // `stored` is what the file held before the batch; the new file gets that and the batch.
    Salvage salvage;
    salvage.values = stored;
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    std::vector<QuarantineRow> setAsideNow;
    for (const auto &op : batch) {
        switch (op->kind) {
        case Operation::Kind::Write:
            // The batch's writes are applied over what the file held, in batch order.
            salvage.values.insert(op->key, {op->value, false, {}});
            break;
        case Operation::Kind::Remove:
            salvage.values.remove(op->key);
            break;
        case Operation::Kind::Quarantine:
            // A quarantine in the batch copies the value the key has at that point of the batch,
            // if any.
            if (const auto it = salvage.values.constFind(op->key); it != salvage.values.cend())
                setAsideNow.push_back(quarantineRowOf(op->key, it->value, op->reason, now));
            break;
        }
    }
    // Rows set aside in the damaged file are read as far as they can be.
    salvage.quarantine = readQuarantine(*db, salvage.incomplete);
    salvage.quarantine.insert(salvage.quarantine.end(), setAsideNow.begin(), setAsideNow.end());
    try {
        startNewFile(salvage, why, noticePaths);
        return {};
    } catch (const std::exception &error) {
        // With no connection, later batches fail with unavailableReason and isPersistent turns
        // false.
        db.reset();
        stored.clear();
        persistent = false;
        // unavailableReason is read under the lock on the writer thread and in enqueue.
        std::lock_guard lock(mutex);
        unavailableReason = QString::fromStdString(error.what());
        return QStringLiteral("Could not start a new preference file %1: %2").arg(filePath, unavailableReason);
    }
}

void PreferenceStore::Impl::writerLoop(PreferenceStore *owner)
{
    for (;;) {
        std::deque<std::shared_ptr<Operation>> batch;
        {
            std::unique_lock lock(mutex);
            // Stopping does not drop queued work: the loop returns only once the queue is empty.
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            // The whole queue becomes one batch and one transaction; clearing coalescible keeps
            // later writes from changing operations already taken.
            batch.swap(queue);
            coalescible.clear();
            busy = true;
        }
        QString error;
        QStringList noticePaths;
        Undo undo;
        // Puts `stored` back to what the file held before the batch, which was not committed.
        const auto restore = [&] {
            for (auto it = undo.cbegin(); it != undo.cend(); ++it) {
                if (*it)
                    stored.insert(it.key(), **it);
                else
                    stored.remove(it.key());
            }
        };
        try {
            // With no file each operation of the batch fails with the reason it became
            // unavailable.
            if (!db) {
                std::lock_guard lock(mutex);
                throw std::runtime_error(unavailableReason.toStdString());
            }
            const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            sqlite::Transaction transaction(*db);
            for (const auto &op : batch)
                apply(*op, now, undo);
            transaction.commit();
        } catch (const sqlite::Error &e) {
            restore();
            // After damage the new file holds the batch too, so an empty answer lets every ticket
            // succeed.
            if (e.isDamage())
                error = recoverFromDamage(batch, QString::fromStdString(e.what()), noticePaths);
            else
                error = QStringLiteral("Could not write preferences to %1: %2")
                                .arg(filePath, QString::fromStdString(e.what()));
        } catch (const std::exception &e) {
            restore();
            error = QStringLiteral("Could not write preferences to %1: %2")
                            .arg(filePath, QString::fromStdString(e.what()));
        }
        if (!error.isEmpty())
            qCWarning(lcStore).noquote() << error;
        // Notices are added on the owner's thread, where the notice list and its signal belong.
        for (const QString &path : std::as_const(noticePaths))
            QMetaObject::invokeMethod(
                    owner, [owner, path] { owner->addDamageNotice(path); }, Qt::QueuedConnection);
        bool post = false;
        {
            std::lock_guard lock(mutex);
            // Every ticket of the batch gets the same error text.
            for (const auto &op : batch)
                for (const auto &ticket : op->tickets)
                    completed.emplace_back(ticket, error);
            // A call is queued only when none is pending; the pending one will also take these
            // tickets.
            post = !deliveryPosted;
            deliveryPosted = true;
            busy = false;
        }
        // Wakes flush, which waits for an empty queue and no running batch.
        idle.notify_all();
        if (post)
            QMetaObject::invokeMethod(
                    owner, [owner] { owner->deliverCompletions(); }, Qt::QueuedConnection);
    }
}

PendingWrite PreferenceStore::Impl::enqueue(PreferenceStore *owner, std::shared_ptr<Operation> op)
{
    auto ticket = std::make_shared<detail::WriteTicket>();
    // With no writer the write fails at once, yet the result is still delivered by a queued call,
    // so callers await it as any other.
    if (!writer.joinable()) {
        std::lock_guard lock(mutex);
        completed.emplace_back(ticket,
                QStringLiteral("Preference file %1 is unavailable: %2").arg(filePath, unavailableReason));
        if (!deliveryPosted) {
            deliveryPosted = true;
            QMetaObject::invokeMethod(
                    owner, [owner] { owner->deliverCompletions(); }, Qt::QueuedConnection);
        }
        return PendingWrite(ticket);
    }
    {
        std::lock_guard lock(mutex);
        const bool replaceable = op->kind != Operation::Kind::Quarantine;
        // A Write or Remove of a key still queued replaces that operation's kind and value and
        // adds its ticket: setInt("a", 1) and setInt("a", 2) before the writer takes them write
        // only 2, and both tickets get that result.
        if (auto earlier = coalescible.value(op->key); earlier && replaceable) {
            earlier->kind = op->kind;
            earlier->value = std::move(op->value);
            earlier->tickets.push_back(ticket);
        } else {
            op->tickets.push_back(ticket);
            queue.push_back(op);
            // A quarantine is never merged, and later writes of the key queue after it, so the
            // copy sees the value from before them.
            if (replaceable)
                coalescible.insert(op->key, op);
            else
                coalescible.remove(op->key);
        }
    }
    wake.notify_one();
    return PendingWrite(ticket);
}

PreferenceStore::PreferenceStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_impl(std::make_unique<Impl>())
{
    m_impl->filePath = filePath;
    QStringList noticePaths;
    m_impl->openFile(noticePaths);
    // Callers start from exactly what the file held.
    for (auto it = m_impl->stored.cbegin(); it != m_impl->stored.cend(); ++it)
        m_impl->memory.insert(it.key(), it->value);
    for (const QString &path : std::as_const(noticePaths))
        addDamageNotice(path);
    // The writer runs only when a file is open.
    if (m_impl->db) {
        sqlite::Statement count(*m_impl->db, "SELECT count(*) FROM quarantined_preferences");
        count.step();
        m_impl->quarantined = static_cast<int>(count.columnInt(0));
        m_impl->persistent = true;
        // Started last: from here on `stored` belongs to the writer thread alone.
        m_impl->writer = std::thread([this] { m_impl->writerLoop(this); });
    }
}

PreferenceStore::~PreferenceStore()
{
    if (m_impl->writer.joinable()) {
        {
            std::lock_guard lock(m_impl->mutex);
            // The writer drains the queue, then returns.
            m_impl->stopping = true;
        }
        m_impl->wake.notify_one();
        m_impl->writer.join();
    }
    // Coroutines still waiting for a write resume now, while the store is whole, rather than
    // never (which would leak their frames).
    deliverCompletions();
}

QString PreferenceStore::filePath() const
{
    return m_impl->filePath;
}

bool PreferenceStore::isPersistent() const
{
    return m_impl->persistent;
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_impl->memory.contains(key);
}

QStringList PreferenceStore::keys() const
{
    // Sorted so the list's order does not depend on the hash.
    QStringList keys = m_impl->memory.keys();
    keys.sort();
    return keys;
}

std::optional<PreferenceType> PreferenceStore::typeOf(const QString &key) const
{
    const auto it = m_impl->memory.constFind(key);
    if (it == m_impl->memory.cend())
        return std::nullopt;
    return typeOfValue(*it);
}

std::optional<PreferenceValue> PreferenceStore::value(const QString &key) const
{
    const auto it = m_impl->memory.constFind(key);
    if (it == m_impl->memory.cend())
        return std::nullopt;
    // Text pieces are joined into a QString, so callers never see the pieces.
    return std::visit(
            [](const auto &v) -> PreferenceValue {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, TextPieces>)
                    return QString::fromStdString(v.joined());
                else
                    return v;
            },
            *it);
}

namespace {

// A mismatch throws naming both types: getInt on a key holding text gives "The preference 'k'
// holds a string, not a int".
template<typename T>
std::optional<T> typedValue(
        const std::optional<PreferenceValue> &value, const QString &key, PreferenceType wanted)
{
    if (!value)
        return std::nullopt;
    // An absent key is nullopt, not an error.
    if (const T *typed = std::get_if<T>(&*value))
        return *typed;
    const PreferenceType actual
            = std::visit([](const auto &v) { return typeOfValue(MemoryValue(v)); }, *value);
    throw PreferenceStoreError(
            QStringLiteral("The preference '%1' holds a %2, not a %3")
                    .arg(key, QLatin1String(typeName(actual)), QLatin1String(typeName(wanted)))
                    .toStdString());
}

} // namespace

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    return typedValue<bool>(value(key), key, PreferenceType::Bool);
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    return typedValue<qint64>(value(key), key, PreferenceType::Int);
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    return typedValue<double>(value(key), key, PreferenceType::Double);
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    return typedValue<QString>(value(key), key, PreferenceType::String);
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    return typedValue<QStringList>(value(key), key, PreferenceType::StringList);
}

namespace {

std::shared_ptr<Operation> writeOf(const QString &key, MemoryValue value)
{
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::Write;
    op->key = key;
    op->value = std::move(value);
    return op;
}

} // namespace

PendingWrite PreferenceStore::setBool(const QString &key, bool value)
{
    // Memory changes before the write is queued, so value() returns the new value at once.
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, value));
}

PendingWrite PreferenceStore::setInt(const QString &key, qint64 value)
{
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, value));
}

PendingWrite PreferenceStore::setDouble(const QString &key, double value)
{
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, value));
}

PendingWrite PreferenceStore::setString(const QString &key, const QString &value)
{
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, value));
}

PendingWrite PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, value));
}

PendingWrite PreferenceStore::setText(const QString &key, TextPieces value)
{
    // One copy stays in memory and the other is moved into the operation.
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, std::move(value)));
}

PendingWrite PreferenceStore::remove(const QString &key)
{
    // The key disappears from memory before its removal is queued.
    m_impl->memory.remove(key);
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::Remove;
    op->key = key;
    return m_impl->enqueue(this, op);
}

void PreferenceStore::quarantine(const QString &key, const QString &reason)
{
    qCWarning(lcStore).noquote() << QStringLiteral("Preference '%1' was set aside in "
                                                   "quarantined_preferences: %2")
                                            .arg(key, reason);
    // In a store kept in memory only, or for a key it does not hold, the line is logged but
    // nothing is copied or counted.
    if (!m_impl->persistent || !m_impl->memory.contains(key))
        return;
    addDamageNotice(m_impl->filePath);
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::Quarantine;
    op->key = key;
    op->reason = reason;
    // The copy's PendingWrite is dropped: no caller waits for it, and the key's value is left as
    // it was.
    m_impl->enqueue(this, op);
    ++m_impl->quarantined;
}

int PreferenceStore::quarantinedCount() const
{
    return m_impl->quarantined;
}

void PreferenceStore::flush()
{
    {
        std::unique_lock lock(m_impl->mutex);
        // Blocks the calling thread until the writer has applied every queued operation.
        m_impl->idle.wait(lock, [&] { return m_impl->queue.empty() && !m_impl->busy; });
    }
    // Delivers the results straight away, so coroutines waiting on them resume before flush
    // returns.
    deliverCompletions();
}

QStringList PreferenceStore::takeDamageNotices()
{
    // Each notice is handed out once; the list is empty afterwards.
    return std::exchange(m_impl->damageNotices, {});
}

void PreferenceStore::addDamageNotice(const QString &path)
{
    addNotice(QStringLiteral("Some saved data could not be read and was kept aside in %1").arg(path));
}

void PreferenceStore::addNotice(const QString &notice)
{
    // A notice already given, even if already taken, is neither added nor signalled again.
    if (m_impl->noticesGiven.contains(notice))
        return;
    m_impl->noticesGiven.insert(notice);
    m_impl->damageNotices.push_back(notice);
    qCWarning(lcStore).noquote() << notice;
    Q_EMIT damageNoticed();
}

void PreferenceStore::deliverCompletions()
{
    decltype(m_impl->completed) completed;
    {
        std::lock_guard lock(m_impl->mutex);
        // Results are taken under the lock and handed out outside it, so a resumed coroutine can
        // queue new writes.
        completed.swap(m_impl->completed);
        // Cleared here, so the writer posts a new call for the next results.
        m_impl->deliveryPosted = false;
    }
    for (auto &[ticket, error] : completed) {
        ticket->finished = true;
        ticket->error = error;
        // The waiter is cleared before it resumes, so each coroutine is resumed once at most.
        if (auto waiter = std::exchange(ticket->waiter, nullptr))
            waiter.resume();
    }
}

} // namespace vovedi
