/*
 * Wraps SQLite's C calls so that a failing result code becomes an Error carrying SQLite's message,
 * and handles are released on scope exit. A Statement borrows its Connection for error text; a
 * Transaction takes the write lock and rolls back unless commit() succeeded.
 */
#include "core/sqlite.h"

namespace vovedi::sqlite {

Connection::Connection(const QString &path)
{
    const QByteArray file = path.toUtf8();
    // Full-mutex mode serializes use of the connection across threads; CREATE makes a missing
    // file.
    const int rc = sqlite3_open_v2(file.constData(), &m_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may still return a handle on failure; its message is fuller than the bare code,
        // and it must be closed.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(rc, message + " (" + file.toStdString() + ")");
    }
    // Error keeps extended codes; code() masks them, so SQLITE_CORRUPT_VTAB reads as
    // SQLITE_CORRUPT.
    sqlite3_extended_result_codes(m_db, 1);
    // A locked database is retried for up to five seconds before failing with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

void Connection::execute(std::string_view sql)
{
    char *message = nullptr;
    // Copied because sqlite3_exec needs NUL-terminated text, which a string_view does not
    // guarantee.
    const int rc = sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw Error(rc, text);
    }
}

void Connection::throwLastError(int code) const
{
    throw Error(code, sqlite3_errmsg(m_db));
}

Statement::Statement(Connection &connection, std::string_view sql) : m_connection(connection)
{
    const int rc = sqlite3_prepare_v2(
            connection.handle(), sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK)
        connection.throwLastError(rc);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement &Statement::bind(int index, std::string_view text)
{
    const int rc = sqlite3_bind_text64(
            m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_connection.throwLastError(rc);
    return *this;
}

Statement &Statement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return bind(index, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

Statement &Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK)
        m_connection.throwLastError(rc);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    const int rc = sqlite3_bind_double(m_statement, index, value);
    if (rc != SQLITE_OK)
        m_connection.throwLastError(rc);
    return *this;
}

Statement &Statement::bindBlob(int index, std::string_view bytes)
{
    const int rc = sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_connection.throwLastError(rc);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK)
        m_connection.throwLastError(rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, such as SQLITE_BUSY or SQLITE_CORRUPT, throws; throwLastError never returns.
    m_connection.throwLastError(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    // Bindings survive reset, so they are cleared too; a reused statement starts with every
    // parameter NULL.
    sqlite3_clear_bindings(m_statement);
}

int Statement::columnType(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::string_view Statement::columnBytes(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
}

QString Statement::columnText(int column) const
{
    const std::string_view bytes = columnBytes(column);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    // IMMEDIATE takes the write lock at once, so a busy database fails here, before any write.
    m_connection.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_connection.execute("ROLLBACK");
        } catch (const Error &) {
            // The transaction is gone already (SQLite rolls back on some errors itself).
        }
    }
}

void Transaction::commit()
{
    m_connection.execute("COMMIT");
    // Marked done only after COMMIT succeeds; a failed commit leaves the destructor to roll back.
    m_done = true;
}

} // namespace vovedi::sqlite
