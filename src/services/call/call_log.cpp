#include "services/call/call_log.h"

#include "core/logging.h"
#include "core/preference_store.h"

namespace vovedi {
namespace {

QString storeKey()
{
    return QString::fromLatin1(CallLog::kStoreKey);
}

} // namespace

void CallLog::load(PreferenceStore &store)
{
    m_items.clear();
    try {
        const QStringList stored = store.getStringList(storeKey()).value_or(QStringList {});
        for (const QString &text : stored)
            m_items.push_back(CallHistoryItem::fromMap(nlohmann::ordered_json::parse(text.toStdString())));
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcCall).noquote() << QStringLiteral("Error loading call history: ") + text;
        // The next save rewrites the list from what could be read; keep the original aside.
        store.quarantine(storeKey(), text);
    }
}

void CallLog::add(const CallHistoryItem &item)
{
    m_items.prepend(item);
    if (m_items.size() > kMaxItems)
        m_items.removeLast();
}

QCoro::Task<void> CallLog::save(PreferenceStore &store) const
{
    QStringList encoded;
    for (const CallHistoryItem &item : m_items)
        encoded.push_back(QString::fromStdString(item.toMap().dump()));
    // Nothing of this object is touched after the write: its owner may be gone by then.
    try {
        co_await store.setStringList(storeKey(), encoded);
    } catch (const std::exception &error) {
        qCWarning(lcCall).noquote() << QStringLiteral("Error saving call history: ")
                        + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> CallLog::clear(PreferenceStore &store)
{
    m_items.clear();
    try {
        co_await store.remove(storeKey());
        qCInfo(lcCall).noquote() << QStringLiteral("Call history cleared");
    } catch (const std::exception &error) {
        qCWarning(lcCall).noquote() << QStringLiteral("Error clearing call history: ")
                        + QString::fromUtf8(error.what());
    }
}

} // namespace vovedi
