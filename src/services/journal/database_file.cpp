/*
 * Runs every job on the journal's SQLite file on one worker thread, strictly in the order the jobs
 * were submitted. Finished tickets are collected under the mutex and handed back in batches
 * through a queued call on m_context, where waiting coroutines resume. The connection opens on
 * demand. Opening refuses a file with a newer schema, or with tables but no version; it checks the
 * pages, creates the schema when the file is new and rebuilds the search index when any part of it
 * is missing. A file found damaged is renamed aside with its log files, so a new one can be made,
 * and the user is told through the notice handler.
 */
#include "services/journal/database_file.h"

#include "services/journal/journal_logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace vovedi {
namespace {

// Schema version 1: the four tables, each made by its own statement, in this order.
constexpr std::array<std::string_view, 4> kTables = {
        "CREATE TABLE journal_entries ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "title TEXT NOT NULL, "
        "content TEXT NOT NULL, "
        "createdAt INTEGER NOT NULL, "
        "updatedAt INTEGER NOT NULL, "
        "mood TEXT, "
        "tags TEXT)",
        "CREATE TABLE mood_entries ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "score INTEGER NOT NULL, "
        "notes TEXT, "
        "timestamp INTEGER NOT NULL, "
        "activity TEXT, "
        "location TEXT)",
        "CREATE TABLE meditation_sessions ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "title TEXT NOT NULL, "
        "description TEXT NOT NULL, "
        "durationMinutes INTEGER NOT NULL, "
        "audioPath TEXT NOT NULL, "
        "startedAt INTEGER, "
        "completedAt INTEGER, "
        "isCompleted INTEGER NOT NULL, "
        "category TEXT NOT NULL)",
        "CREATE TABLE self_care_tasks ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "title TEXT NOT NULL, "
        "description TEXT NOT NULL, "
        "category TEXT NOT NULL, "
        "isCompleted INTEGER NOT NULL, "
        "completedAt INTEGER, "
        "createdAt INTEGER NOT NULL, "
        "priority INTEGER NOT NULL, "
        "notes TEXT)",
};

// Full-text search over titles and content: an index that reads its text from
// journal_entries and is kept in step with it by triggers. It holds nothing of its own, so
// it may be dropped and rebuilt from the table at any time.
constexpr std::string_view kSearchObjects[] = {
        "journal_search",
        "journal_search_after_insert",
        "journal_search_after_delete",
        "journal_search_after_update",
};
// The final rebuild fills the new index from the rows journal_entries already holds; without it, a
// remade index would miss every entry written before it.
constexpr std::array<std::string_view, 5> kSearchSchema = {
        "CREATE VIRTUAL TABLE journal_search USING fts5("
        "title, content, content='journal_entries', content_rowid='id', "
        "tokenize='unicode61 remove_diacritics 2', prefix='1 2 3')",
        "CREATE TRIGGER journal_search_after_insert AFTER INSERT ON journal_entries BEGIN "
        "INSERT INTO journal_search(rowid, title, content) VALUES (new.id, new.title, new.content); "
        "END",
        "CREATE TRIGGER journal_search_after_delete AFTER DELETE ON journal_entries BEGIN "
        "INSERT INTO journal_search(journal_search, rowid, title, content) "
        "VALUES ('delete', old.id, old.title, old.content); "
        "END",
        "CREATE TRIGGER journal_search_after_update AFTER UPDATE ON journal_entries BEGIN "
        "INSERT INTO journal_search(journal_search, rowid, title, content) "
        "VALUES ('delete', old.id, old.title, old.content); "
        "INSERT INTO journal_search(rowid, title, content) VALUES (new.id, new.title, new.content); "
        "END",
        "INSERT INTO journal_search(journal_search) VALUES ('rebuild')",
};

// The version lives in the file header; a brand-new empty file reads 0.
int userVersion(sqlite::Connection &db)
{
    sqlite::Statement pragma(db, "PRAGMA user_version");
    pragma.step();
    return static_cast<int>(pragma.columnInt(0));
}

// Counts tables, indexes, triggers and views alike: 0 with version 0 means a new file, while more
// than 0 means a file made by something else.
int objectCount(sqlite::Connection &db)
{
    sqlite::Statement count(db, "SELECT count(*) FROM sqlite_master");
    count.step();
    return static_cast<int>(count.columnInt(0));
}

// True only when all four search objects exist; a single one missing makes openNow rebuild the
// whole index.
bool hasSearch(sqlite::Connection &db)
{
    sqlite::Statement find(db, "SELECT count(*) FROM sqlite_master WHERE name = ?1");
    for (const std::string_view name : kSearchObjects) {
        // Reset before each rebind, so the same statement runs again from the start for the next
        // name.
        find.reset();
        find.bind(1, name);
        find.step();
        if (find.columnInt(0) == 0)
            return false;
    }
    return true;
}

void createSearch(sqlite::Connection &db)
{
    // A half-made index (a trigger missing) is dropped and made again from the table.
    db.execute("DROP TABLE IF EXISTS journal_search");
    // The triggers are dropped by name, one by one; the virtual table, the first object in the
    // list, was dropped just above.
    for (const std::string_view trigger : {kSearchObjects[1], kSearchObjects[2], kSearchObjects[3]})
        db.execute("DROP TRIGGER IF EXISTS " + std::string(trigger));
    for (const std::string_view statement : kSearchSchema)
        db.execute(statement);
}

// Creates the file readable and writable by its owner only; an existing file is left as is.
void createPrivately(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    // With O_EXCL the call fails when the name is already taken, so an existing file is neither
    // truncated nor given new permissions; that failure is ignored.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

DatabaseFile::DatabaseFile(QString path) : m_path(std::move(path))
{
    m_worker = std::thread([this] { workerLoop(); });
}

DatabaseFile::~DatabaseFile()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker cannot check its wait condition and then sleep past
        // this change.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
    // Coroutines still waiting resume now, while this object is whole, rather than never.
    deliverCompletions();
}

DatabaseJob<bool> DatabaseFile::open()
{
    // A job with no work of its own: it settles once the worker reaches it, and an exception
    // raised while running it becomes its error.
    return submit([](sqlite::Connection &) { return true; });
}

void DatabaseFile::enqueue(std::shared_ptr<detail::DatabaseTicket> ticket, std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        // One worker and one queue, first in, first out: jobs run in the order they were
        // submitted.
        m_queue.push_back({std::move(ticket), std::move(work)});
    }
    m_wake.notify_one();
}

void DatabaseFile::workerLoop()
{
    for (;;) {
        Work work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            // Stopping takes effect only once the queue is empty, so jobs enqueued before the
            // destructor still run.
            if (m_queue.empty())
                return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            work.run();
        } catch (const sqlite::Error &error) {
            // The error is kept on the ticket, and the worker goes on with the next job.
            work.ticket->error = std::current_exception();
            // Damage met after a good open: nothing more is written into that file.
            if (error.isDamage() && m_db) {
                // A failed move is swallowed, since the job already carries the original error.
                try {
                    moveDamagedFileAside(QString::fromUtf8(error.what()));
                } catch (...) {
                }
            }
        } catch (...) {
            work.ticket->error = std::current_exception();
        }
        work.run = nullptr; // the job's captures go here, on this thread
        bool post = false;
        {
            std::lock_guard lock(m_mutex);
            m_completed.push_back(std::move(work.ticket));
            // At most one delivery call is pending at a time. Later completions join m_completed
            // and go out with the call already posted, which clears the flag when it takes the
            // batch.
            post = !m_deliveryPosted;
            m_deliveryPosted = true;
        }
        if (post)
            QMetaObject::invokeMethod(
                    &m_context, [this] { deliverCompletions(); }, Qt::QueuedConnection);
    }
}

// Runs on m_context's thread, and once more from the destructor after the join. Swapping the batch
// out under the lock lets the worker keep appending while the waiters resume outside it.
void DatabaseFile::deliverCompletions()
{
    std::vector<std::shared_ptr<detail::DatabaseTicket>> completed;
    {
        std::lock_guard lock(m_mutex);
        completed.swap(m_completed);
        m_deliveryPosted = false;
    }
    for (const auto &ticket : completed) {
        // finished is set before the resume; a ticket whose waiter has not yet started waiting is
        // only marked.
        ticket->finished = true;
        if (auto waiter = std::exchange(ticket->waiter, nullptr))
            waiter.resume();
    }
}

// The first caller that needs the connection opens the file. After a damaged file has been moved
// aside, which resets m_db, the next caller makes a new one.
sqlite::Connection &DatabaseFile::connection()
{
    if (!m_db)
        openNow();
    return *m_db;
}

// At most two attempts. The first may move an unopenable or damaged file aside and loop; on the
// second, any error is thrown.
void DatabaseFile::openNow()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    for (int attempt = 0;; ++attempt) {
        if (attempt == 0) {
            // The probe is made only on the first attempt. A missing file falls through and is
            // created; only a permission refusal moves the file aside.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            } else if (errno == EACCES || errno == EPERM) {
                // Another user's file, say: kept aside as it is, so that a new one saves the entries.
                moveDamagedFileAside(QString::fromLocal8Bit(std::strerror(errno)));
                continue;
            }
        }
        createPrivately(m_path);
        try {
            m_db = std::make_unique<sqlite::Connection>(m_path);
            sqlite::Connection &db = *m_db;
            // Nothing is written before the version has been read and accepted and the pages
            // have passed the check.
            const int version = userVersion(db);
            const auto refuse = [this](const QString &why) {
                qCWarning(lcJournal).noquote() << why;
                m_db.reset();
                notice(QStringLiteral("The journal could not be opened and was left as it is in %1: %2")
                                .arg(m_path, why));
                throw UnsupportedDatabaseError(why.toStdString());
            };
            // Example: with kSchemaVersion at 1, a file at version 2 is refused as it is, while
            // version 0 with no objects counts as a new file and gets the schema.
            if (version > kSchemaVersion)
                refuse(QStringLiteral("The journal database %1 has schema version %2, newer than "
                                      "this version of Vovedi understands (%3); it was left "
                                      "untouched")
                                .arg(m_path)
                                .arg(version)
                                .arg(kSchemaVersion));
            if (version == 0 && objectCount(db) > 0)
                refuse(QStringLiteral("The journal database %1 holds tables but no schema version; "
                                      "it was left untouched")
                                .arg(m_path));
            if (version > 0) {
                // At most five problems are listed; a sound file gives exactly one row, "ok".
                // Anything else is raised as SQLITE_CORRUPT, so it takes the same path as damage
                // that SQLite reports itself.
                sqlite::Statement check(db, "PRAGMA quick_check(5)");
                QStringList problems;
                while (check.step())
                    problems.push_back(check.columnText(0));
                if (problems != QStringList {QStringLiteral("ok")})
                    throw sqlite::Error(SQLITE_CORRUPT, problems.join(QStringLiteral("; ")).toStdString());
            }
            db.execute("PRAGMA journal_mode=WAL");
            // A saved entry has been reported to the user: keep it through a power cut too.
            db.execute("PRAGMA synchronous=FULL");
            // Tables, version and index are created in one transaction. A crash midway leaves
            // version 0 and no objects, which the next open treats as a new file. An existing file
            // that only lacks part of the index gets just the index rebuilt.
            if (version == 0 || !hasSearch(db)) {
                sqlite::Transaction transaction(db);
                if (version == 0) {
                    for (const std::string_view table : kTables)
                        db.execute(table);
                    db.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
                }
                createSearch(db);
                transaction.commit();
            }
            // An older file may have been made readable by others.
            ::chmod(QFile::encodeName(m_path).constData(), 0600);
            return;
        } catch (const sqlite::Error &error) {
            // Errors other than damage, and damage found again in the freshly made file, close the
            // connection and propagate.
            if (!error.isDamage() || attempt > 0) {
                m_db.reset();
                throw;
            }
            // The loop then goes on to the second attempt, which skips the probe and creates a new
            // file.
            moveDamagedFileAside(QString::fromUtf8(error.what()));
        } catch (...) {
            m_db.reset();
            throw;
        }
    }
}

void DatabaseFile::moveDamagedFileAside(const QString &why)
{
    // Closed without a checkpoint, so the damaged file and its log move aside as they are.
    if (m_db)
        sqlite3_db_config(m_db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_db.reset();
    // The local time goes into the name as yyyyMMdd-HHmmss; if that name is taken, -2, -3 and so
    // on are appended until it is free.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // The main file last: a new file must never meet the old one's write-ahead log.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        // Each piece is moved only if it exists; a rename that fails throws, and the message names
        // the file and the reason it was being moved.
        if (QFile::exists(m_path + suffix) && !QFile::rename(m_path + suffix, aside + suffix))
            throw std::runtime_error(
                    QStringLiteral("The journal database %1 is damaged (%2) and could not be "
                                   "moved aside")
                            .arg(m_path, why)
                            .toStdString());
    }
    qCWarning(lcJournal).noquote() << QStringLiteral(
            "The journal database %1 is damaged (%2); it was moved to "
            "%3 and a new one made")
                                              .arg(m_path, why, aside);
    // Queued for the user, and logged above as well, both naming the new place.
    notice(QStringLiteral("Some saved data could not be read and was kept aside in %1").arg(aside));
}

// Queued rather than called directly, so the handler runs on m_context's thread even when the
// worker raises the notice.
void DatabaseFile::notice(const QString &text)
{
    // On the submitting thread, where the handler lives.
    QMetaObject::invokeMethod(
            &m_context,
            [this, text] {
                // A handler unset when the call is delivered drops the text.
                if (m_noticeHandler)
                    m_noticeHandler(text);
            },
            Qt::QueuedConnection);
}

} // namespace vovedi
