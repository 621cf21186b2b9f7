#pragma once

// The application's one SQLite database file ("rozodo.vo") and the thread that does all of
// its work, so that the UI thread never waits on the disk. Jobs run one at a time in the
// order they were submitted; each awaits its result back on the thread that submitted it.
//
// The file is opened by the first job (or by open()); an open that failed is tried again by
// the next job. Opening never overwrites or deletes what the user wrote: a file that is not
// a database, or whose pages fail the check on opening, or that a later job finds damaged, is
// moved aside whole (unchanged: it is closed without a checkpoint) and a new one made; a file
// of a newer schema version, or with tables but no version, is refused and left as it is.
// Either way the user is told in words, through the notice handler.

#include "core/sqlite.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace vovedi {

// The file holds a schema this version cannot use; it was left untouched.
class UnsupportedDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

struct DatabaseTicket {
    bool finished = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

template<typename T> struct TypedDatabaseTicket : DatabaseTicket {
    std::optional<T> value;
};

} // namespace detail

// The pending result of one job. Awaiting it resumes on the submitting thread once the job
// has run, giving its value or throwing what it threw. Dropping it lets the job run all the same.
template<typename T> class DatabaseJob {
public:
    explicit DatabaseJob(std::shared_ptr<detail::TypedDatabaseTicket<T>> ticket) : m_ticket(std::move(ticket))
    {
    }
    DatabaseJob(DatabaseJob &&) noexcept = default;
    DatabaseJob &operator=(DatabaseJob &&) noexcept = default;
    ~DatabaseJob()
    {
        // A coroutine destroyed while it waited must not be resumed later.
        if (m_ticket)
            m_ticket->waiter = nullptr;
    }

    [[nodiscard]] bool await_ready() const noexcept { return m_ticket->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { m_ticket->waiter = waiter; }
    T await_resume()
    {
        if (m_ticket->error)
            std::rethrow_exception(m_ticket->error);
        return std::move(*m_ticket->value);
    }

private:
    std::shared_ptr<detail::TypedDatabaseTicket<T>> m_ticket;
};

class DatabaseFile {
public:
    static constexpr int kSchemaVersion = 1;

    // Opens nothing yet.
    explicit DatabaseFile(QString path);
    // Runs every job submitted so far, then resumes whoever still awaits one.
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile &) = delete;
    DatabaseFile &operator=(const DatabaseFile &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }

    // Called on the submitting thread with a sentence for the user each time the file was
    // moved aside or refused (the same sentence may come again; the receiver tells it once).
    void setNoticeHandler(std::function<void(const QString &)> handler) { m_noticeHandler = std::move(handler); }

    // Opens the file now if it is not open (creating the schema when the file is new).
    DatabaseJob<bool> open();

    // Runs `job` with the open connection on the database's thread, opening the file first
    // when needed. What the job throws (or the failed open) is thrown to the awaiter.
    template<typename Job>
    auto submit(Job job) -> DatabaseJob<std::invoke_result_t<Job &, sqlite::Connection &>>
    {
        using T = std::invoke_result_t<Job &, sqlite::Connection &>;
        auto ticket = std::make_shared<detail::TypedDatabaseTicket<T>>();
        enqueue(ticket,
                [this, ticket, job = std::move(job)]() mutable { ticket->value.emplace(job(connection())); });
        return DatabaseJob<T>(ticket);
    }

private:
    void enqueue(std::shared_ptr<detail::DatabaseTicket> ticket, std::function<void()> work);
    // On the database's thread: the open connection, opening it when needed.
    sqlite::Connection &connection();
    void openNow();
    // Closes the connection (when open) without writing to the file, moves the file aside and
    // tells the user where it went.
    void moveDamagedFileAside(const QString &why);
    void notice(const QString &text);
    void workerLoop();
    void deliverCompletions();

    QString m_path;
    std::unique_ptr<sqlite::Connection> m_db; // only touched on the database's thread
    QObject m_context; // on the submitting thread: completions are delivered through it
    std::function<void(const QString &)> m_noticeHandler; // called on the submitting thread

    struct Work {
        std::shared_ptr<detail::DatabaseTicket> ticket;
        std::function<void()> run;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Work> m_queue;
    std::vector<std::shared_ptr<detail::DatabaseTicket>> m_completed;
    bool m_deliveryPosted = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace vovedi
