#pragma once

// The log of finished calls, newest first, at most 50 entries, kept in the preference store
// under "call_history" as one JSON text per call.

#include "core/persisted_json_list.h"
#include "models/call_history_item.h"

#include <QCoroTask>
#include <QList>

namespace vovedi {

class PreferenceStore;

class CallLog {
public:
    static constexpr auto kStoreKey = "call_history";
    static constexpr int kMaxItems = 50;

    CallLog();

    [[nodiscard]] const QList<CallHistoryItem> &items() const { return m_list.items(); }

    // Replaces the list with the stored one. A stored item that cannot be read ends the load
    // with a log line; the items before it stay, and the stored list is kept aside.
    void load(PreferenceStore &store);
    // Puts the call at the front, dropping the oldest beyond 50.
    void add(const CallHistoryItem &item);
    // Writes the list (only what changed reaches the file); a failure is logged.
    QCoro::Task<void> save(PreferenceStore &store) const;
    // Empties the list and removes the stored key; a failure is logged.
    QCoro::Task<void> clear(PreferenceStore &store);

private:
    PersistedJsonList<CallHistoryItem> m_list;
};

} // namespace vovedi
