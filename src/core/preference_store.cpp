#include "core/preference_store.h"

#include "core/logging.h"
#include "core/sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vovedi {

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

struct WriteTicket {
    bool finished = false;
    QString error;
    std::coroutine_handle<> waiter;
};

} // namespace detail

PendingWrite::PendingWrite(std::shared_ptr<detail::WriteTicket> ticket) : m_ticket(std::move(ticket))
{
}

PendingWrite::~PendingWrite()
{
    // A coroutine destroyed while it waited must not be resumed later.
    if (m_ticket)
        m_ticket->waiter = nullptr;
}

bool PendingWrite::isFinished() const
{
    return m_ticket->finished;
}

QString PendingWrite::errorText() const
{
    return m_ticket->error;
}

bool PendingWrite::await_ready() const noexcept
{
    return m_ticket->finished;
}

void PendingWrite::await_suspend(std::coroutine_handle<> waiter)
{
    m_ticket->waiter = waiter;
}

void PendingWrite::await_resume() const
{
    if (!m_ticket->error.isEmpty())
        throw PreferenceStoreError(m_ticket->error.toStdString());
}

namespace {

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
)sql";

// Kept in memory: what the caller wrote. Text pieces stay unjoined until someone reads them.
using MemoryValue = std::variant<bool, qint64, double, QString, QStringList, TextPieces>;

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

std::optional<QString> decodeUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::string encodeStringList(const QStringList &list)
{
    auto array = nlohmann::json::array();
    for (const QString &item : list)
        array.push_back(item.toStdString());
    return array.dump();
}

// Reads one stored row back into a value; throws std::runtime_error with the reason when
// the row cannot be understood.
MemoryValue decodeRow(std::string_view type, const sqlite::Statement &row)
{
    const int storage = row.columnType(2);
    const auto require = [&](int expected) {
        if (storage != expected)
            throw std::runtime_error(
                    "stored as SQLite type " + std::to_string(storage) + " for a " + std::string(type));
    };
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
    if (type == "string") {
        require(SQLITE_TEXT);
        auto text = decodeUtf8(row.columnBytes(2));
        if (!text)
            throw std::runtime_error("text is not valid UTF-8");
        return *text;
    }
    if (type == "stringList") {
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
    throw std::runtime_error("unknown type '" + std::string(type) + "'");
}

struct Operation {
    enum class Kind { Write, Remove, Quarantine } kind = Kind::Write;
    QString key;
    MemoryValue value;
    QString reason; // for Quarantine
    std::vector<std::shared_ptr<detail::WriteTicket>> tickets;
};

void applyOperation(sqlite::Connection &db, const Operation &op, const QString &now)
{
    switch (op.kind) {
    case Operation::Kind::Remove: {
        sqlite::Statement remove(db, "DELETE FROM preferences WHERE key = ?1");
        remove.bind(1, op.key).step();
        return;
    }
    case Operation::Kind::Quarantine: {
        sqlite::Statement copy(db,
                "INSERT INTO quarantined_preferences (key, type, value, reason, "
                "quarantined_at) SELECT key, type, value, ?2, ?3 FROM preferences "
                "WHERE key = ?1");
        copy.bind(1, op.key).bind(2, op.reason).bind(3, now).step();
        return;
    }
    case Operation::Kind::Write:
        break;
    }
    sqlite::Statement upsert(db,
            "INSERT INTO preferences (key, type, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
            "value = excluded.value");
    upsert.bind(1, op.key).bind(2, std::string_view(typeName(typeOfValue(op.value))));
    std::visit(
            [&](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>)
                    upsert.bind(3, qint64(v ? 1 : 0));
                else if constexpr (std::is_same_v<V, qint64> || std::is_same_v<V, double>)
                    upsert.bind(3, v);
                else if constexpr (std::is_same_v<V, QString>)
                    upsert.bind(3, v);
                else if constexpr (std::is_same_v<V, QStringList>)
                    upsert.bind(3, std::string_view(encodeStringList(v)));
                else
                    upsert.bind(3, std::string_view(v.joined()));
            },
            op.value);
    upsert.step();
}

} // namespace

struct PreferenceStore::Impl {
    QString filePath;
    std::unique_ptr<sqlite::Connection> db; // null when memory only
    QString unavailableReason;
    QHash<QString, MemoryValue> memory;
    int quarantined = 0;

    // Shared with the writer thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::shared_ptr<Operation>> queue;
    // The queued operation a new write of the key may replace, while the writer has not taken it.
    QHash<QString, std::shared_ptr<Operation>> coalescible;
    bool busy = false;
    bool stopping = false;
    std::vector<std::pair<std::shared_ptr<detail::WriteTicket>, QString>> completed;
    bool deliveryPosted = false;
    std::thread writer;

    void openFile();
    void loadAll();
    void moveDamagedFileAside(const QString &why);
    void writerLoop(PreferenceStore *owner);
    PendingWrite enqueue(PreferenceStore *owner, std::shared_ptr<Operation> op);
};

void PreferenceStore::Impl::moveDamagedFileAside(const QString &why)
{
    db.reset();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString aside = filePath + QStringLiteral(".damaged-") + stamp;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(filePath + suffix))
            QFile::rename(filePath + suffix, aside + suffix);
    }
    qCWarning(lcStore).noquote() << QStringLiteral("Preference file %1 is damaged (%2); it was moved "
                                                   "to %3 and a new file started")
                                            .arg(filePath, why, aside);
}

void PreferenceStore::Impl::openFile()
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db = std::make_unique<sqlite::Connection>(filePath);
            db->execute("PRAGMA journal_mode=WAL");
            // WAL with NORMAL survives a killed process; only a power cut may lose the newest
            // writes, never tear one.
            db->execute("PRAGMA synchronous=NORMAL");
            db->execute(kSchema);
            loadAll();
            return;
        } catch (const sqlite::Error &error) {
            if (error.isDamage() && attempt == 0) {
                moveDamagedFileAside(QString::fromStdString(error.what()));
                memory.clear();
                continue;
            }
            db.reset();
            memory.clear();
            unavailableReason = QString::fromStdString(error.what());
        }
    }
    qCWarning(lcStore).noquote() << QStringLiteral("Preference file %1 cannot be used (%2); "
                                                   "preferences are kept in memory only")
                                            .arg(filePath, unavailableReason);
}

void PreferenceStore::Impl::loadAll()
{
    std::vector<std::pair<QString, QString>> unreadable;
    {
        sqlite::Statement rows(*db, "SELECT key, type, value FROM preferences");
        while (rows.step()) {
            const QString key = rows.columnText(0);
            try {
                memory.insert(key, decodeRow(rows.columnBytes(1), rows));
            } catch (const std::exception &error) {
                unreadable.emplace_back(key, QString::fromStdString(error.what()));
            }
        }
    }
    if (unreadable.empty())
        return;
    sqlite::Transaction transaction(*db);
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    for (const auto &[key, reason] : unreadable) {
        Operation copy {Operation::Kind::Quarantine, key, {}, reason, {}};
        applyOperation(*db, copy, now);
        sqlite::Statement remove(*db, "DELETE FROM preferences WHERE key = ?1");
        remove.bind(1, key).step();
        qCWarning(lcStore).noquote() << QStringLiteral("Preference '%1' could not be read (%2); its "
                                                       "stored value was moved to "
                                                       "quarantined_preferences in %3")
                                                .arg(key, reason, filePath);
    }
    transaction.commit();
}

void PreferenceStore::Impl::writerLoop(PreferenceStore *owner)
{
    for (;;) {
        std::deque<std::shared_ptr<Operation>> batch;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            batch.swap(queue);
            coalescible.clear();
            busy = true;
        }
        QString error;
        try {
            const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            sqlite::Transaction transaction(*db);
            for (const auto &op : batch)
                applyOperation(*db, *op, now);
            transaction.commit();
        } catch (const std::exception &e) {
            error = QStringLiteral("Could not write preferences to %1: %2")
                            .arg(filePath, QString::fromStdString(e.what()));
            qCWarning(lcStore).noquote() << error;
        }
        bool post = false;
        {
            std::lock_guard lock(mutex);
            for (const auto &op : batch)
                for (const auto &ticket : op->tickets)
                    completed.emplace_back(ticket, error);
            post = !deliveryPosted;
            deliveryPosted = true;
            busy = false;
        }
        idle.notify_all();
        if (post)
            QMetaObject::invokeMethod(
                    owner, [owner] { owner->deliverCompletions(); }, Qt::QueuedConnection);
    }
}

PendingWrite PreferenceStore::Impl::enqueue(PreferenceStore *owner, std::shared_ptr<Operation> op)
{
    auto ticket = std::make_shared<detail::WriteTicket>();
    if (!db) {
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
        if (auto earlier = coalescible.value(op->key); earlier && replaceable) {
            earlier->kind = op->kind;
            earlier->value = std::move(op->value);
            earlier->tickets.push_back(ticket);
        } else {
            op->tickets.push_back(ticket);
            queue.push_back(op);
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
    m_impl->openFile();
    if (m_impl->db) {
        sqlite::Statement count(*m_impl->db, "SELECT count(*) FROM quarantined_preferences");
        count.step();
        m_impl->quarantined = static_cast<int>(count.columnInt(0));
        m_impl->writer = std::thread([this] { m_impl->writerLoop(this); });
    }
}

PreferenceStore::~PreferenceStore()
{
    if (m_impl->writer.joinable()) {
        {
            std::lock_guard lock(m_impl->mutex);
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
    return m_impl->db != nullptr;
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_impl->memory.contains(key);
}

QStringList PreferenceStore::keys() const
{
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

template<typename T>
std::optional<T> typedValue(
        const std::optional<PreferenceValue> &value, const QString &key, PreferenceType wanted)
{
    if (!value)
        return std::nullopt;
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
    m_impl->memory.insert(key, value);
    return m_impl->enqueue(this, writeOf(key, std::move(value)));
}

PendingWrite PreferenceStore::remove(const QString &key)
{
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
    if (!m_impl->db || !m_impl->memory.contains(key))
        return;
    auto op = std::make_shared<Operation>();
    op->kind = Operation::Kind::Quarantine;
    op->key = key;
    op->reason = reason;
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
        m_impl->idle.wait(lock, [&] { return m_impl->queue.empty() && !m_impl->busy; });
    }
    deliverCompletions();
}

void PreferenceStore::deliverCompletions()
{
    decltype(m_impl->completed) completed;
    {
        std::lock_guard lock(m_impl->mutex);
        completed.swap(m_impl->completed);
        m_impl->deliveryPosted = false;
    }
    for (auto &[ticket, error] : completed) {
        ticket->finished = true;
        ticket->error = error;
        if (auto waiter = std::exchange(ticket->waiter, nullptr))
            waiter.resume();
    }
}

} // namespace vovedi
