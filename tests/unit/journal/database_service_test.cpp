/*
 * Checks DatabaseService against a real file in a temporary folder. The fixture builds a
 * DatabaseFile and a DatabaseService on it, and each test drives the service's coroutine
 * operations to completion with run. Each test then reads the file through its own SQLite
 * connection via rawRows and rawValue, so the checks do not pass through the code under test. The
 * service is built without being initialized: an explicit initialize call and a plain read or
 * write both open the file, and a failed or refused open is tried again by the next operation.
 * close() followed by open() reopens the same file, so a test can see what persisted and whether
 * the schema changed.
 */
#include "services/journal/database_service.h"

#include "coro.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "temp_data.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vovedi::DatabaseFile;
using vovedi::DatabaseService;
using vovedi::JournalEntry;
using vovedi::LocalDateTime;
using vovedi::test::LogCapture;
using vovedi::test::run;
using vovedi::test::TempData;

namespace {

// Rows of a query on the file, read around the service: one text per row, columns joined by
// "|", NULL written as "NULL".
QStringList rawRows(const QString &path, const std::string &sql)
{
    // Opens a second connection of its own, so the checks see what is in the file rather than
    // anything the service holds in memory.
    vovedi::sqlite::Connection db(path);
    sqlite3_stmt *statement = nullptr;
    // A prepare failure, such as a misspelled table, throws through the connection's last error
    // instead of returning an empty list.
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        db.throwLastError(SQLITE_ERROR);
    QStringList result;
    // Stepping stops at the first result that is not a row, so an error part way through returns
    // the rows read so far.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // sqlite3_column_text gives a null pointer for a NULL value but an empty string for
            // empty text, which keeps the two apart: an empty tags column prints as nothing after
            // its last bar, while a missing mood prints as NULL.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
            columns.push_back(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
        }
        result.push_back(columns.join(QLatin1Char('|')));
    }
    sqlite3_finalize(statement);
    return result;
}

// Returns the first row only, with its columns joined as in rawRows; a query with no rows gives a
// null QString, which compares equal to an empty one.
QString rawValue(const QString &path, const std::string &sql)
{
    const QStringList rows = rawRows(path, sql);
    return rows.isEmpty() ? QString() : rows.first();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file and an empty one look
    // the same to the comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds an entry with no id, the same created and updated time, no mood unless one is given, and
// the given tags; createdUs is in microseconds since the epoch.
JournalEntry entry(const QString &title, qint64 createdUs, std::optional<QString> mood = std::nullopt,
        QStringList tags = {}, const QString &content = QStringLiteral("Some words"))
{
    JournalEntry e;
    e.title = title;
    e.content = content;
    e.createdAt = LocalDateTime::fromMicrosecondsSinceEpoch(createdUs);
    e.updatedAt = e.createdAt;
    e.mood = std::move(mood);
    e.tags = std::move(tags);
    return e;
}

// Keeps the order of the list, so a comparison checks both which entries came back and the order
// they came in.
QStringList titles(const QList<JournalEntry> &entries)
{
    QStringList result;
    for (const JournalEntry &e : entries)
        result.push_back(e.title);
    return result;
}

class JournalDatabase : public ::testing::Test {
protected:
    // Every test's database is the file rozodo.vo inside the fixture's temporary folder.
    [[nodiscard]] QString path() const { return data.file(QStringLiteral("rozodo.vo")); }

    // Makes a fresh DatabaseFile and a service on it without initializing; opening the file
    // happens later, in initialize or in the first operation.
    void open()
    {
        file = std::make_unique<DatabaseFile>(path());
        service = std::make_unique<DatabaseService>(*file);
    }
    void close()
    {
        // The service goes first, so the DatabaseFile it was built on outlives it;
        // WriteStillPendingWhenClosingLandsInTheFile depends on this destruction to see its write
        // reach the file.
        service.reset();
        file.reset();
    }

    // Declared before file and service, so the temporary folder is removed only after both are
    // destroyed.
    TempData data;
    std::unique_ptr<DatabaseFile> file;
    std::unique_ptr<DatabaseService> service;
};

} // namespace

TEST_F(JournalDatabase, NewFileHoldsVersionOneAndTheFourTablesInOrder)
{
    open();
    run(DatabaseService::initialize(*file));

    // user_version holds the schema version the service writes; journal_mode reports wal once the
    // file is set to write-ahead logging.
    EXPECT_EQ(rawValue(path(), "PRAGMA user_version"), QStringLiteral("1"));
    EXPECT_EQ(rawValue(path(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits, so the file must be readable and writable
    // by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Ordering by rowid in sqlite_master gives creation order; sqlite_sequence, which
    // AUTOINCREMENT creates, and the journal_search tables behind the search are left out.
    EXPECT_EQ(rawRows(path(),
                      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                      "AND name NOT LIKE 'journal_search%' ORDER BY rowid"),
            (QStringList {QStringLiteral("journal_entries"), QStringLiteral("mood_entries"),
                    QStringLiteral("meditation_sessions"), QStringLiteral("self_care_tasks")}));

    // name type, NOT NULL, primary key
    const std::vector<std::pair<std::string, QStringList>> columns {
            {"journal_entries",
                    {"id|INTEGER|0|1", "title|TEXT|1|0", "content|TEXT|1|0", "createdAt|INTEGER|1|0",
                            "updatedAt|INTEGER|1|0", "mood|TEXT|0|0", "tags|TEXT|0|0"}},
            {"mood_entries",
                    {"id|INTEGER|0|1", "score|INTEGER|1|0", "notes|TEXT|0|0", "timestamp|INTEGER|1|0",
                            "activity|TEXT|0|0", "location|TEXT|0|0"}},
            {"meditation_sessions",
                    {"id|INTEGER|0|1", "title|TEXT|1|0", "description|TEXT|1|0",
                            "durationMinutes|INTEGER|1|0", "audioPath|TEXT|1|0", "startedAt|INTEGER|0|0",
                            "completedAt|INTEGER|0|0", "isCompleted|INTEGER|1|0", "category|TEXT|1|0"}},
            {"self_care_tasks",
                    {"id|INTEGER|0|1", "title|TEXT|1|0", "description|TEXT|1|0", "category|TEXT|1|0",
                            "isCompleted|INTEGER|1|0", "completedAt|INTEGER|0|0", "createdAt|INTEGER|1|0",
                            "priority|INTEGER|1|0", "notes|TEXT|0|0"}},
    };
    // "notnull" is quoted because NOTNULL is a keyword in SQLite; an INTEGER PRIMARY KEY reports
    // notnull 0, which is why each id row expects 0|1.
    for (const auto &[table, expected] : columns) {
        EXPECT_EQ(
                rawRows(path(), "SELECT name, type, \"notnull\", pk FROM pragma_table_info('" + table + "')"),
                expected)
                << table;
        // AUTOINCREMENT does not show in table_info, so the test looks for it in the stored CREATE
        // statement; with it, SQLite never reuses the id of a deleted row.
        EXPECT_TRUE(rawValue(path(), "SELECT sql FROM sqlite_master WHERE name = '" + table + "'")
                            .contains(QStringLiteral("AUTOINCREMENT")))
                << table;
    }
}

TEST_F(JournalDatabase, EntriesRoundTripNewestFirstAndEachWriteNotifiesOnce)
{
    open();
    // The spy counts changed signals from here on; the totals below add up from writes alone, so
    // reads are expected to emit nothing.
    QSignalSpy changes(service.get(), &DatabaseService::changed);
    EXPECT_TRUE(run(service->getJournalEntries()).isEmpty());

    JournalEntry oldest = entry(QStringLiteral("Oldest"), 1'000'000'000'000'000, QStringLiteral("Calm"),
            {QStringLiteral("sleep"), QStringLiteral("rest")});
    oldest.id = 99; // a new entry's id is never written
    // Ids come back as 1, 2 and 3 in insertion order, which shows that the 99 set above was not
    // stored.
    const qint64 oldestId = run(service->insertJournalEntry(oldest));
    const qint64 newestId
            = run(service->insertJournalEntry(entry(QStringLiteral("Newest"), 1'000'000'300'000'777)));
    const qint64 middleId
            = run(service->insertJournalEntry(entry(QStringLiteral("Middle"), 1'000'000'200'000'000)));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ((std::vector<qint64> {oldestId, newestId, middleId}), (std::vector<qint64> {1, 2, 3}));

    // createdAt is stored in whole milliseconds: 1'000'000'300'000'777 µs becomes 1000000300000,
    // losing the 777 µs. Tags are joined with a comma, and an entry without tags stores empty text
    // rather than NULL.
    EXPECT_EQ(rawRows(path(), "SELECT id, createdAt, mood, tags FROM journal_entries ORDER BY id"),
            (QStringList {QStringLiteral("1|1000000000000|Calm|sleep,rest"),
                    QStringLiteral("2|1000000300000|NULL|"), QStringLiteral("3|1000000200000|NULL|")}));

    // Entries come back by createdAt, newest first, not by id: the ids arrive in the order 2, 3,
    // 1.
    QList<JournalEntry> entries = run(service->getJournalEntries());
    ASSERT_EQ(titles(entries),
            (QStringList {QStringLiteral("Newest"), QStringLiteral("Middle"), QStringLiteral("Oldest")}));
    // The dropped microseconds do not return: the value read is the stored millisecond count times
    // 1000.
    EXPECT_EQ(entries[0].createdAt.microsecondsSinceEpoch(), 1'000'000'300'000'000) << "microseconds dropped";
    EXPECT_EQ(entries[0].mood, std::nullopt);
    EXPECT_TRUE(entries[0].tags.isEmpty());
    EXPECT_EQ(entries[2].id, oldestId);
    EXPECT_EQ(entries[2].mood, QStringLiteral("Calm"));
    EXPECT_EQ(entries[2].tags, (QStringList {QStringLiteral("sleep"), QStringLiteral("rest")}));

    // An edit changes updatedAt only, so the entry keeps its place.
    const JournalEntry edited = entries[2].copyWith(QStringLiteral("Oldest, edited"), QStringLiteral("More"),
            std::nullopt, entries[2].tags, LocalDateTime::fromMicrosecondsSinceEpoch(1'000'000'900'000'000));
    // The update returns the number of rows it changed.
    EXPECT_EQ(run(service->updateJournalEntry(edited)), 1);
    entries = run(service->getJournalEntries());
    EXPECT_EQ(titles(entries),
            (QStringList {
                    QStringLiteral("Newest"), QStringLiteral("Middle"), QStringLiteral("Oldest, edited")}));
    // The whole entry compares equal because the new updatedAt is a whole number of milliseconds,
    // so it survives storage exactly.
    EXPECT_EQ(entries[2], edited);

    EXPECT_EQ(run(service->deleteJournalEntry(middleId)), 1);
    JournalEntry missing = edited;
    missing.id = 404;
    EXPECT_EQ(run(service->updateJournalEntry(missing)), 0);
    EXPECT_EQ(run(service->deleteJournalEntry(404)), 0);
    // Seven notifications: three inserts, one update and one delete, plus the update and the
    // delete that matched no row. A write notifies even when it changes nothing.
    EXPECT_EQ(changes.count(), 7);
    EXPECT_EQ(titles(run(service->getJournalEntries())),
            (QStringList {QStringLiteral("Newest"), QStringLiteral("Oldest, edited")}));
}

TEST_F(JournalDatabase, ReopeningCreatesNothing)
{
    open();
    // There is no initialize call here: the first operation creates and opens the file by itself.
    run(service->insertJournalEntry(entry(QStringLiteral("Kept"), 5'000'000)));
    // schema_version is SQLite's own counter, raised by every change to the schema, so an
    // unchanged value after reopening shows that initialize altered nothing.
    const QString schema = rawValue(path(), "PRAGMA schema_version");
    close();

    open();
    run(DatabaseService::initialize(*file));
    EXPECT_EQ(titles(run(service->getJournalEntries())), QStringList {QStringLiteral("Kept")});
    EXPECT_EQ(rawValue(path(), "PRAGMA schema_version"), schema) << "no table, index or trigger was made";
}

TEST_F(JournalDatabase, FileMadeBeforeTheSearchGainsItOnce)
{
    {
        // Builds a file as it was before search existed: the journal table alone, one row, and
        // schema version 1.
        vovedi::sqlite::Connection db(path());
        db.execute(
                "CREATE TABLE journal_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
                "content TEXT NOT NULL, createdAt INTEGER NOT NULL, updatedAt INTEGER NOT NULL, mood TEXT, "
                "tags TEXT)");
        db.execute("INSERT INTO journal_entries (title, content, createdAt, updatedAt, mood, tags) "
                   "VALUES ('Lighthouse', 'Written long ago', 1, 1, NULL, '')");
        db.execute("PRAGMA user_version = 1");
    }
    open();
    // The first open adds the search and fills it from rows already present: "long" is found in
    // content written before the search existed.
    EXPECT_EQ(titles(run(service->searchJournalEntries(QStringLiteral("long")))),
            QStringList {QStringLiteral("Lighthouse")});
    const QString schema = rawValue(path(), "PRAGMA schema_version");
    close();

    open();
    run(DatabaseService::initialize(*file));
    EXPECT_EQ(rawValue(path(), "PRAGMA schema_version"), schema);
    EXPECT_EQ(rawRows(path(), "SELECT name FROM sqlite_master WHERE name = 'mood_entries'"), QStringList())
            << "an existing file gains no table of schema 1";
}

TEST_F(JournalDatabase, UnknownSchemaIsRefusedAndLeftUntouched)
{
    struct Case {
        const char *name;
        const char *setup;
        const char *logged;
    };
    const std::vector<Case> cases {
            {"newer version",
                    "CREATE TABLE journal_entries (id INTEGER PRIMARY KEY, body BLOB); "
                    "INSERT INTO journal_entries VALUES (1, x'00ff'); PRAGMA user_version = 2;",
                    "has schema version 2, newer than this version of Vovedi understands (1)"},
            {"tables without a version", "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');",
                    "holds tables but no schema version"},
    };
    for (const Case &c : cases) {
        // Each case starts with no file at all, so nothing left by the previous case is reused.
        QFile::remove(path());
        {
            vovedi::sqlite::Connection db(path());
            db.execute(c.setup);
        }
        // Bytes are taken before the service touches the file, to show below that refusing it
        // writes nothing.
        const QByteArray before = fileBytes(path());
        LogCapture log;
        open();
        // Both kinds of unknown schema end in the same exception type, UnsupportedDatabaseError.
        EXPECT_THROW(run(DatabaseService::initialize(*file)), vovedi::UnsupportedDatabaseError) << c.name;
        EXPECT_THROW((void)run(service->getJournalEntries()), vovedi::UnsupportedDatabaseError)
                << c.name << ": each operation tries again and is refused again";
        EXPECT_THROW((void)run(service->insertJournalEntry(entry(QStringLiteral("x"), 1))),
                vovedi::UnsupportedDatabaseError)
                << c.name;
        // Closing before the checks means nothing the service or its file object holds open is
        // left.
        close();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << c.name << log.dump();
        EXPECT_EQ(fileBytes(path()), before) << c.name;
        // No write-ahead log may be left beside the refused file.
        EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal"))) << c.name;
    }
}

TEST_F(JournalDatabase, FileThatIsNoDatabaseIsMovedAsideWholeAndANewOneMade)
{
    // Builds 7,800 bytes of plain text, which SQLite cannot read as a database.
    const QByteArray garbage = QByteArray("These are not the pages of a database.\n").repeated(200);
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    LogCapture log;
    open();
    run(DatabaseService::initialize(*file));
    run(service->insertJournalEntry(entry(QStringLiteral("Fresh start"), 1)));

    // The damaged file is renamed with a ".damaged-" suffix after its name; exactly one such file
    // must exist, and it must hold the original bytes unchanged.
    const QStringList aside = QDir(data.path()).entryList({QStringLiteral("rozodo.vo.damaged-*")});
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_EQ(fileBytes(data.file(aside.first())), garbage);
    EXPECT_TRUE(log.contains(QStringLiteral("was moved to"))) << log.dump();
    // The new database starts empty, so only the entry written after the move is read back.
    EXPECT_EQ(titles(run(service->getJournalEntries())), QStringList {QStringLiteral("Fresh start")});
}

TEST_F(JournalDatabase, FailedOpenIsTriedAgainByTheNextOperation)
{
    // A plain file where the data folder should be: nothing can be made beneath it.
    const QString folder = data.file(QStringLiteral("data"));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The DatabaseFile points at a path beneath the plain file, so no open can succeed until that
    // file is removed.
    file = std::make_unique<DatabaseFile>(folder + QStringLiteral("/rozodo.vo"));
    service = std::make_unique<DatabaseService>(*file);
    EXPECT_ANY_THROW(run(DatabaseService::initialize(*file)));

    // With the plain file gone, the data folder does not exist either, yet the next operations
    // succeed. The retry therefore starts the open over rather than repeating the earlier failure.
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_TRUE(run(service->getJournalEntries()).isEmpty());
    // The insert returns id 1: the first row in a database made by the retry.
    EXPECT_EQ(run(service->insertJournalEntry(entry(QStringLiteral("Made it"), 1))), 1);
}

TEST_F(JournalDatabase, WriteStillPendingWhenClosingLandsInTheFile)
{
    open();
    // Started and dropped, as a screen going away would leave it.
    (void)service->insertJournalEntry(entry(QStringLiteral("Last words"), 1));
    // Closing destroys the service while that write may still be running; reopening shows it
    // reached the file anyway.
    close();
    open();
    EXPECT_EQ(titles(run(service->getJournalEntries())), QStringList {QStringLiteral("Last words")});
}

TEST_F(JournalDatabase, SearchFindsWordPrefixesInAnyOrderAndTakesSyntaxAsText)
{
    open();
    // Creation times of 1, 2 and 3 ms make the newest-first order Work, Notes on sleep, Morning
    // walk in every result below.
    run(service->insertJournalEntry(entry(
            QStringLiteral("Morning walk"), 1'000, std::nullopt, {}, QStringLiteral("Rain on the river"))));
    run(service->insertJournalEntry(entry(QStringLiteral("Notes on sleep"), 2'000, std::nullopt, {},
            QStringLiteral("Slept well; dreamt of oranges"))));
    run(service->insertJournalEntry(entry(QStringLiteral("Work"), 3'000, std::nullopt, {},
            QStringLiteral("Deadline stress, \"quoted\" words, AND/OR logic. Met at the café."))));
    const QString walk = QStringLiteral("Morning walk");
    const QString notes = QStringLiteral("Notes on sleep");
    const QString work = QStringLiteral("Work");

    // Matching is by word prefix, in any order, ignoring case and accents: "cafe" finds "café",
    // "NOT" finds the title word Notes, and "or" finds both "oranges" and "AND/OR". Quotes, a
    // minus sign and a column prefix are read as text. So "walk -rain" still finds the walk, and
    // "title:walk" does not search the title alone. An empty, blank or lone-quote query returns
    // every entry.
    const std::vector<std::pair<QString, QStringList>> cases {
            {QString(), {work, notes, walk}},
            {QStringLiteral("   "), {work, notes, walk}},
            {QStringLiteral("morn"), {walk}},
            {QStringLiteral("walk morning"), {walk}},
            {QStringLiteral("RIVER rain"), {walk}},
            {QStringLiteral("cafe"), {work}},
            {QStringLiteral("NOT"), {notes}},
            {QStringLiteral("or"), {work, notes}},
            {QStringLiteral("walk -rain"), {walk}},
            {QStringLiteral("\"quoted"), {work}},
            {QStringLiteral("stress,"), {work}},
            {QStringLiteral("\""), {work, notes, walk}},
            {QStringLiteral("title:walk"), {}},
            {QStringLiteral("zzz"), {}},
    };
    for (const auto &[query, expected] : cases) {
        const QList<JournalEntry> found = run(service->searchJournalEntries(query));
        EXPECT_EQ(titles(found), expected) << query.toStdString();
        // The screen's search reads ids only; they must name the same entries.
        QSet<qint64> foundIds;
        for (const JournalEntry &each : found)
            foundIds.insert(*each.id);
        // The id-only search must return exactly the ids of the full search, for every query.
        EXPECT_EQ(run(service->searchJournalEntryIds(query)), foundIds) << query.toStdString();
    }

    // Operator syntax, stray punctuation, a no-break space and an emoji must all be searched
    // without throwing.
    for (const char *query : {"*", "(", ")", "NEAR(", "AND", "OR OR", "^walk", "walk*", "\"\"\"", "a:b:c",
                 "{title}", "'", "-", "+", "NEAR(walk rain, 2)", "\\", "\u00a0", "🌧️"}) {
        EXPECT_NO_THROW((void)run(service->searchJournalEntries(QString::fromUtf8(query)))) << query;
    }
}

TEST_F(JournalDatabase, SearchFollowsEditsAndDeletes)
{
    open();
    const qint64 id = run(service->insertJournalEntry(entry(QStringLiteral("Harbour"), 1)));
    // Reads the entry back to get the stored id and times for the edit.
    JournalEntry stored = run(service->getJournalEntries()).first();
    run(service->updateJournalEntry(stored.copyWith(
            QStringLiteral("Meadow"), stored.content, std::nullopt, stored.tags, stored.updatedAt)));
    // After the title change, the old word no longer finds the entry and the new one does; after
    // the delete, nothing finds it.
    EXPECT_TRUE(run(service->searchJournalEntries(QStringLiteral("harbour"))).isEmpty());
    EXPECT_EQ(titles(run(service->searchJournalEntries(QStringLiteral("meadow")))),
            QStringList {QStringLiteral("Meadow")});
    run(service->deleteJournalEntry(id));
    EXPECT_TRUE(run(service->searchJournalEntries(QStringLiteral("meadow"))).isEmpty());
}
