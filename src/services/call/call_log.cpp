#include "services/call/call_log.h"

#include "core/logging.h"
#include "core/preference_store.h"

namespace vovedi {

CallLog::CallLog()
    : m_list({QString::fromLatin1(kStoreKey), ListOrder::newestFirst, KeepOnFailure::recordsBefore, lcCall,
            QStringLiteral("Error loading call history: "), QStringLiteral("Error saving call history: ")})
{
}

void CallLog::load(PreferenceStore &store)
{
    m_list.load(store);
}

void CallLog::add(const CallHistoryItem &item)
{
    m_list.add(item);
    // One call in, at most one out: a longer list stored earlier shrinks one call at a time.
    if (m_list.size() > kMaxItems)
        m_list.removeAt(m_list.size() - 1);
}

QCoro::Task<void> CallLog::save(PreferenceStore &store) const
{
    // Nothing of this object is touched after the write: its owner may be gone by then.
    co_await m_list.save(store);
}

QCoro::Task<void> CallLog::clear(PreferenceStore &store)
{
    if (co_await m_list.clearAndRemove(store, QStringLiteral("Error clearing call history: ")))
        qCInfo(lcCall).noquote() << QStringLiteral("Call history cleared");
}

} // namespace vovedi
