#pragma once

// The key-value store behind every service's saved data: booleans, integers, doubles, texts
// and lists of texts under string keys.
//
// Reads are served from memory. A write updates memory at once and is handed to a writer
// thread that puts it into a SQLite file, so a large value never stalls the UI thread. Each
// write lands whole or not at all; when one key is written again before the writer reached
// the earlier value, only the newest value is written.
//
// A list of texts is kept as one row per item, ordered by a position with gaps, and a write
// of a list stores only its difference from what the file holds: adding or removing items at
// either end, or removing or inserting a few in between, writes only those rows. Readers see
// the same whole list as before. A list stored by an older version as one value is read as it
// is and moved into rows on its first write.
//
// A value that cannot be read back is moved to the file's quarantine table and logged, so a
// later save never destroys it. A damaged file (not a database, or a page that fails the check
// on opening, or a write that meets damage later) is moved aside whole; a new file is started
// from every value that could still be read, and the user is told once (damageNotices).

#include <QObject>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vovedi {

class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text handed over as immutable UTF-8 pieces, joined on the writer thread. A service whose
// value grows by appending (a history) keeps its finished pieces and shares them with every
// save instead of copying the whole text on the UI thread.
struct TextPieces {
    std::vector<std::shared_ptr<const std::string>> pieces;

    [[nodiscard]] std::string joined() const;
};

enum class PreferenceType { Bool, Int, Double, String, StringList };
using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

namespace detail {
struct WriteTicket;
}

// The outcome of one write. Awaiting it resumes once the value is in the file and throws
// PreferenceStoreError when it could not be written; dropping it starts the write all the same.
class PendingWrite {
public:
    explicit PendingWrite(std::shared_ptr<detail::WriteTicket> ticket);
    PendingWrite(PendingWrite &&) noexcept = default;
    PendingWrite &operator=(PendingWrite &&) noexcept = default;
    ~PendingWrite();

    [[nodiscard]] bool isFinished() const;
    // Empty while pending and after success.
    [[nodiscard]] QString errorText() const;

    [[nodiscard]] bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const;

private:
    std::shared_ptr<detail::WriteTicket> m_ticket;
};

class PreferenceStore : public QObject {
    Q_OBJECT
public:
    // Opens or creates the file. Never throws: a damaged file is moved aside and a fresh one
    // started; a file that cannot be created at all leaves a store that keeps values in memory
    // and fails every write.
    explicit PreferenceStore(const QString &filePath, QObject *parent = nullptr);
    // Finishes every pending write first, then resumes whoever still awaits one.
    ~PreferenceStore() override;

    [[nodiscard]] QString filePath() const;
    [[nodiscard]] bool isPersistent() const;

    [[nodiscard]] bool contains(const QString &key) const;
    // Every key, sorted.
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] std::optional<PreferenceType> typeOf(const QString &key) const;
    [[nodiscard]] std::optional<PreferenceValue> value(const QString &key) const;

    // An absent key gives nullopt; a key stored with another type throws PreferenceStoreError.
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const;
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const;

    PendingWrite setBool(const QString &key, bool value);
    PendingWrite setInt(const QString &key, qint64 value);
    PendingWrite setDouble(const QString &key, double value);
    PendingWrite setString(const QString &key, const QString &value);
    PendingWrite setStringList(const QString &key, const QStringList &value);
    // Stored and read back as a string.
    PendingWrite setText(const QString &key, TextPieces value);
    PendingWrite remove(const QString &key);

    // Copies the value now stored under `key` into the quarantine table, for a caller that
    // found it unreadable and is about to replace it. Runs before any later write of the key.
    void quarantine(const QString &key, const QString &reason);
    // How many values the quarantine table holds.
    [[nodiscard]] int quarantinedCount() const;

    // Blocks until every write started so far has reached the file (or failed) and the
    // coroutines awaiting them have resumed. For shutdown, command-line tools and tests.
    void flush();

    // What the user should be told, once each: "Some saved data could not be read and was kept
    // aside in <path>". Returns the notices not taken yet and forgets them.
    [[nodiscard]] QStringList takeDamageNotices();
    // Adds a notice of another store (the journal's file moved aside, say) to the same
    // queue, so that the user hears of all damage in one place, each sentence once.
    void addNotice(const QString &notice);

    struct Impl;

Q_SIGNALS:
    // A notice is waiting in takeDamageNotices().
    void damageNoticed();

private:
    void deliverCompletions();
    void addDamageNotice(const QString &path);

    std::unique_ptr<Impl> m_impl;
};

} // namespace vovedi
