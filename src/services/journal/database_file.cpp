#include "services/journal/database_file.h"

#include "services/journal/journal_logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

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

int userVersion(sqlite::Connection &db)
{
    sqlite::Statement pragma(db, "PRAGMA user_version");
    pragma.step();
    return static_cast<int>(pragma.columnInt(0));
}

int objectCount(sqlite::Connection &db)
{
    sqlite::Statement count(db, "SELECT count(*) FROM sqlite_master");
    count.step();
    return static_cast<int>(count.columnInt(0));
}

bool hasSearch(sqlite::Connection &db)
{
    sqlite::Statement find(db, "SELECT count(*) FROM sqlite_master WHERE name = ?1");
    for (const std::string_view name : kSearchObjects) {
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
    for (const std::string_view trigger : {kSearchObjects[1], kSearchObjects[2], kSearchObjects[3]})
        db.execute("DROP TRIGGER IF EXISTS " + std::string(trigger));
    for (const std::string_view statement : kSearchSchema)
        db.execute(statement);
}

// Creates the file readable and writable by its owner only; an existing file is left as is.
void createPrivately(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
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
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
    // Coroutines still waiting resume now, while this object is whole, rather than never.
    deliverCompletions();
}

DatabaseJob<bool> DatabaseFile::open()
{
    return submit([](sqlite::Connection &) { return true; });
}

void DatabaseFile::enqueue(std::shared_ptr<detail::DatabaseTicket> ticket, std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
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
            if (m_queue.empty())
                return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            work.run();
        } catch (...) {
            work.ticket->error = std::current_exception();
        }
        work.run = nullptr; // the job's captures go here, on this thread
        bool post = false;
        {
            std::lock_guard lock(m_mutex);
            m_completed.push_back(std::move(work.ticket));
            post = !m_deliveryPosted;
            m_deliveryPosted = true;
        }
        if (post)
            QMetaObject::invokeMethod(
                    &m_context, [this] { deliverCompletions(); }, Qt::QueuedConnection);
    }
}

void DatabaseFile::deliverCompletions()
{
    std::vector<std::shared_ptr<detail::DatabaseTicket>> completed;
    {
        std::lock_guard lock(m_mutex);
        completed.swap(m_completed);
        m_deliveryPosted = false;
    }
    for (const auto &ticket : completed) {
        ticket->finished = true;
        if (auto waiter = std::exchange(ticket->waiter, nullptr))
            waiter.resume();
    }
}

sqlite::Connection &DatabaseFile::connection()
{
    if (!m_db)
        openNow();
    return *m_db;
}

void DatabaseFile::openNow()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    for (int attempt = 0;; ++attempt) {
        createPrivately(m_path);
        try {
            auto db = std::make_unique<sqlite::Connection>(m_path);
            // Nothing is written before the version has been read and accepted.
            const int version = userVersion(*db);
            if (version > kSchemaVersion) {
                const QString why
                        = QStringLiteral("The journal database %1 has schema version %2, newer than "
                                         "this version of Vovedi understands (%3); it was left "
                                         "untouched")
                                  .arg(m_path)
                                  .arg(version)
                                  .arg(kSchemaVersion);
                qCWarning(lcJournal).noquote() << why;
                throw UnsupportedDatabaseError(why.toStdString());
            }
            if (version == 0 && objectCount(*db) > 0) {
                const QString why
                        = QStringLiteral("The journal database %1 holds tables but no schema version; "
                                         "it was left untouched")
                                  .arg(m_path);
                qCWarning(lcJournal).noquote() << why;
                throw UnsupportedDatabaseError(why.toStdString());
            }
            db->execute("PRAGMA journal_mode=WAL");
            // A saved entry has been reported to the user: keep it through a power cut too.
            db->execute("PRAGMA synchronous=FULL");
            if (version == 0 || !hasSearch(*db)) {
                sqlite::Transaction transaction(*db);
                if (version == 0) {
                    for (const std::string_view table : kTables)
                        db->execute(table);
                    db->execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
                }
                createSearch(*db);
                transaction.commit();
            }
            // An older file may have been made readable by others.
            ::chmod(QFile::encodeName(m_path).constData(), 0600);
            m_db = std::move(db);
            return;
        } catch (const sqlite::Error &error) {
            if (!error.isDamage() || attempt > 0)
                throw;
            moveDamagedFileAside(QString::fromUtf8(error.what()));
        }
    }
}

void DatabaseFile::moveDamagedFileAside(const QString &why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // The main file last: a new file must never meet the old one's write-ahead log.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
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
}

} // namespace vovedi
