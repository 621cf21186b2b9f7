#pragma once

// A list of records kept under one preference key, one JSON text per record (the record's
// toMap().dump(), read back with Record::fromMap). The building block of every service that
// keeps such a list: the call log, the chat history, and the lists still to come.
//
// Loading stops at the first text that cannot be read (bad JSON, a field of the wrong type, a
// key holding something that is not a list): it logs the service's line, keeps the records
// before it or nothing, as the caller chose, sets the stored value aside in the store's
// quarantine at once, so the next save cannot destroy it, and stores what it kept.
//
// Each record's text is made once, when the record enters the list, and saving hands the
// texts to the store, which writes only the rows that changed: adding a record writes one
// row, whatever the length of the list.

#include "core/log_safe_error.h"
#include "core/preference_store.h"
#include "core/save_tracker.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace vovedi {

// Where the newest record goes.
enum class ListOrder { newestFirst, oldestFirst };
// What a load that meets an unreadable record keeps.
enum class KeepOnFailure { recordsBefore, nothing };

struct PersistedListSettings {
    QString key;
    ListOrder order = ListOrder::oldestFirst;
    KeepOnFailure keep = KeepOnFailure::recordsBefore;
    SaveTracker::Category category = nullptr;
    QString loadFailure; // the start of the load's log line, e.g. "Error loading call history: "
    QString saveFailure; // the start of the save's log line, e.g. "Error saving call history: "
};

template<typename Record> class PersistedJsonList {
public:
    explicit PersistedJsonList(PersistedListSettings settings) : m_settings(std::move(settings)) { }

    [[nodiscard]] const QList<Record> &items() const { return m_items; }
    [[nodiscard]] qsizetype size() const { return m_items.size(); }
    [[nodiscard]] bool isEmpty() const { return m_items.isEmpty(); }
    [[nodiscard]] const PersistedListSettings &settings() const { return m_settings; }

    // Replaces the list with the stored one (a missing key is an empty list). False when some
    // of it could not be read; the failure is logged and the stored value set aside.
    bool load(PreferenceStore &store)
    {
        clear();
        try {
            const QStringList stored = store.getStringList(m_settings.key).value_or(QStringList());
            m_items.reserve(stored.size());
            m_texts.reserve(stored.size());
            for (const QString &text : stored) {
                m_items.push_back(Record::fromMap(nlohmann::ordered_json::parse(text.toStdString())));
                m_texts.push_back(text);
            }
            return true;
        } catch (const std::exception &error) {
            const QString reason = logSafeError(error);
            qCWarning(m_settings.category).noquote() << m_settings.loadFailure + reason;
            if (m_settings.keep == KeepOnFailure::nothing)
                clear();
            store.quarantine(m_settings.key, reason);
            // What was kept replaces the stored value once the quarantine holds it, so that the
            // next start reads a whole list instead of setting the same value aside again.
            (void)store.setStringList(m_settings.key, m_texts);
            return false;
        }
    }

    // Changes in memory; save() writes them.
    void add(Record record)
    {
        QString text = textOf(record);
        if (m_settings.order == ListOrder::newestFirst) {
            m_items.prepend(std::move(record));
            m_texts.prepend(std::move(text));
        } else {
            m_items.push_back(std::move(record));
            m_texts.push_back(std::move(text));
        }
    }
    // Drops the oldest records beyond the newest maxCount.
    void keepNewest(qsizetype maxCount)
    {
        const qsizetype excess = m_items.size() - maxCount;
        if (excess <= 0)
            return;
        const qsizetype from = m_settings.order == ListOrder::newestFirst ? maxCount : 0;
        m_items.remove(from, excess);
        m_texts.remove(from, excess);
    }
    // Puts the record at `index` (0 is the front of the list), whatever the list's order.
    void insertAt(qsizetype index, Record record)
    {
        m_texts.insert(index, textOf(record));
        m_items.insert(index, std::move(record));
    }
    // Orders the records by `less`, keeping equal ones in their order; no text is made again.
    template<typename Less> void sort(Less less)
    {
        std::vector<qsizetype> order(static_cast<size_t>(m_items.size()));
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(),
                [&](qsizetype a, qsizetype b) { return less(m_items.at(a), m_items.at(b)); });
        QList<Record> items;
        QStringList texts;
        items.reserve(m_items.size());
        texts.reserve(m_texts.size());
        for (const qsizetype index : order) {
            items.push_back(std::move(m_items[index]));
            texts.push_back(std::move(m_texts[index]));
        }
        m_items = std::move(items);
        m_texts = std::move(texts);
    }
    void removeAt(qsizetype index)
    {
        m_items.removeAt(index);
        m_texts.removeAt(index);
    }
    void replaceAt(qsizetype index, Record record)
    {
        m_texts[index] = textOf(record);
        m_items[index] = std::move(record);
    }
    void assign(QList<Record> records)
    {
        m_items = std::move(records);
        m_texts.clear();
        m_texts.reserve(m_items.size());
        for (const Record &record : std::as_const(m_items))
            m_texts.push_back(textOf(record));
    }
    // Takes records decoded elsewhere (off the UI thread, say) with the very texts they were
    // read from, in step.
    void adopt(QList<Record> records, QStringList texts)
    {
        Q_ASSERT(records.size() == texts.size());
        m_items = std::move(records);
        m_texts = std::move(texts);
    }
    void clear()
    {
        m_items.clear();
        m_texts.clear();
    }

    // Writes the whole list under the key; true once it is in the file. Dropping the task
    // starts the save without waiting; a failure is logged either way.
    QCoro::Task<bool> save(PreferenceStore &store) const
    {
        return m_saves.track(write(store), m_settings.category, m_settings.saveFailure);
    }
    // The store's write of the whole list, untracked: for an owner that saves several lists
    // as one and tracks their writes together.
    [[nodiscard]] PendingWrite write(PreferenceStore &store) const
    {
        return store.setStringList(m_settings.key, m_texts);
    }
    // save(), for a caller that tells the user why it failed: the store's error text, nullopt
    // once the list is in the file.
    QCoro::Task<std::optional<QString>> saveReportingError(PreferenceStore &store) const
    {
        return m_saves.trackError(
                store.setStringList(m_settings.key, m_texts), m_settings.category, m_settings.saveFailure);
    }
    // add() and save(): one new row in the file.
    QCoro::Task<bool> append(PreferenceStore &store, Record record)
    {
        add(std::move(record));
        return save(store);
    }
    // Empties the list and removes the key from the store; a failure logs failurePrefix.
    QCoro::Task<bool> clearAndRemove(PreferenceStore &store, QString failurePrefix)
    {
        clear();
        return m_saves.track(store.remove(m_settings.key), m_settings.category, std::move(failurePrefix));
    }
    // Resumes once every save started so far has ended; false when one failed.
    QCoro::Task<bool> settled() const { return m_saves.settled(); }

private:
    static QString textOf(const Record &record) { return QString::fromStdString(record.toMap().dump()); }

    PersistedListSettings m_settings;
    QList<Record> m_items;
    QStringList m_texts; // the stored text of each record, in step with m_items
    SaveTracker m_saves;
};

} // namespace vovedi
