#pragma once

// A thin RAII layer over the SQLite C API: a connection, prepared statements and errors that
// carry SQLite's own result code and message. Values are bound, never pasted into SQL text.

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vovedi::sqlite {

class Error : public std::runtime_error {
public:
    Error(int code, const std::string &message) : std::runtime_error(message), m_code(code) { }
    // The primary result code (SQLITE_CORRUPT, SQLITE_NOTADB, ...).
    [[nodiscard]] int code() const { return m_code & 0xff; }
    // The file is not a database or its pages are damaged.
    [[nodiscard]] bool isDamage() const { return code() == SQLITE_CORRUPT || code() == SQLITE_NOTADB; }

private:
    int m_code;
};

class Connection;

class Statement {
public:
    Statement(Connection &connection, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::string_view text);
    Statement &bind(int index, const QString &text);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, double value);
    Statement &bindBlob(int index, std::string_view bytes);
    Statement &bindNull(int index);

    // True while a row is available.
    bool step();
    void reset();

    [[nodiscard]] int columnType(int column) const;
    [[nodiscard]] qint64 columnInt(int column) const;
    [[nodiscard]] double columnDouble(int column) const;
    // The raw bytes of a text or blob column, valid until the next step.
    [[nodiscard]] std::string_view columnBytes(int column) const;
    [[nodiscard]] QString columnText(int column) const;

private:
    Connection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
};

class Connection {
public:
    // Opens or creates the file. Throws Error when the file cannot be opened.
    explicit Connection(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void execute(std::string_view sql);
    [[nodiscard]] sqlite3 *handle() const { return m_db; }
    [[noreturn]] void throwLastError(int code) const;

private:
    sqlite3 *m_db = nullptr;
};

// Commits when committed explicitly; rolls back when left by an exception.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace vovedi::sqlite
