#pragma once

// A small map that keeps its keys in the order they were first set, for values whose order
// is part of what is shown or stored (a JSON object written key by key, a log line).
// Lookups are linear: these maps hold a handful of entries.

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

namespace vovedi {

template<typename Value> class OrderedMap {
public:
    using Entry = std::pair<QString, Value>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &entry : entries)
            set(entry.first, entry.second);
    }

    // Replaces the value of a known key in place, or appends a new key.
    void set(const QString &key, Value value)
    {
        if (Value *existing = find(key))
            *existing = std::move(value);
        else
            m_entries.push_back({key, std::move(value)});
    }
    [[nodiscard]] bool contains(const QString &key) const { return find(key) != nullptr; }
    [[nodiscard]] std::optional<Value> value(const QString &key) const
    {
        const Value *found = find(key);
        return found ? std::optional<Value>(*found) : std::nullopt;
    }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] auto begin() const { return m_entries.begin(); }
    [[nodiscard]] auto end() const { return m_entries.end(); }

    bool operator==(const OrderedMap &) const = default;

private:
    [[nodiscard]] Value *find(const QString &key)
    {
        const auto it = std::find_if(
                m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    [[nodiscard]] const Value *find(const QString &key) const
    {
        const auto it = std::find_if(
                m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) { return e.first == key; });
        return it == m_entries.cend() ? nullptr : &it->second;
    }

    QList<Entry> m_entries;
};

using TextMap = OrderedMap<QString>;

} // namespace vovedi
