#include "services/voice/voice_service.h"

#include "core/logging.h"
#include "core/preference_store.h"

#include <algorithm>

namespace vovedi {
namespace {

// Waits for the write without holding the service, which may be gone when it ends.
QCoro::Task<std::optional<QString>> written(PendingWrite write)
{
    try {
        co_await std::move(write);
        co_return std::nullopt;
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        qCWarning(lcVoice).noquote() << QStringLiteral("Error saving voice memos: ") + reason;
        co_return reason;
    }
}

} // namespace

VoiceService::VoiceService(PreferenceStore &store, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_memos({QString::fromLatin1(kStoreKey), ListOrder::newestFirst, KeepOnFailure::nothing, lcVoice,
              QStringLiteral("Error loading voice memos: "), QStringLiteral("Error saving voice memos: ")})
{
    _loadMemos();
}

void VoiceService::_loadMemos()
{
    notifyListeners();
    // The store answers from memory; a failure is logged and the stored list kept aside.
    if (m_memos.load(m_store))
        sortNewestFirst();
    notifyListeners();
}

QCoro::Task<std::optional<QString>> VoiceService::addMemo(VoiceMemo memo)
{
    m_memos.add(std::move(memo));
    sortNewestFirst();
    notifyListeners();
    return _saveMemos();
}

QCoro::Task<std::optional<QString>> VoiceService::deleteMemo(QString id)
{
    for (qsizetype i = m_memos.size() - 1; i >= 0; --i)
        if (m_memos.items().at(i).id == id)
            m_memos.removeAt(i);
    notifyListeners();
    return _saveMemos();
}

QCoro::Task<std::optional<QString>> VoiceService::_saveMemos()
{
    QStringList texts;
    texts.reserve(m_memos.size());
    for (const VoiceMemo &memo : m_memos.items())
        texts.push_back(QString::fromStdString(memo.toMap().dump()));
    return written(m_store.setStringList(QString::fromLatin1(kStoreKey), texts));
}

void VoiceService::sortNewestFirst()
{
    QList<VoiceMemo> sorted = m_memos.items();
    // Stable: memos saved in the same microsecond keep their order.
    std::stable_sort(sorted.begin(), sorted.end(),
            [](const VoiceMemo &a, const VoiceMemo &b) { return a.createdAt > b.createdAt; });
    if (sorted != m_memos.items())
        m_memos.assign(std::move(sorted));
}

} // namespace vovedi
