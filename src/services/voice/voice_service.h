#pragma once

// The voice memos' records, newest first, kept under "voice_memos" as one JSON text per memo.
// The service keeps records only: it neither writes nor removes audio files, so deleting a
// memo leaves its recording where it is.
//
// One stored memo that cannot be read fails the whole load: no memo is shown, and the stored
// list is kept aside (quarantined) before any later save replaces it.

#include "core/observable.h"
#include "core/persisted_json_list.h"
#include "models/voice_memo.h"

#include <QCoroTask>
#include <QList>
#include <QtQmlIntegration>

#include <optional>

namespace vovedi {

class PreferenceStore;

class VoiceService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
public:
    static constexpr auto kStoreKey = "voice_memos";

    // Starts loading at once.
    explicit VoiceService(PreferenceStore &store, QObject *parent = nullptr);

    [[nodiscard]] const QList<VoiceMemo> &memos() const { return m_memos.items(); }

    // Puts the memo in its place by time and saves. Resumes once the list is in the file, with
    // the save's error text, or nullopt when it was written.
    QCoro::Task<std::optional<QString>> addMemo(VoiceMemo memo);
    // Removes every memo with this id (none is fine) and saves; the audio file stays.
    QCoro::Task<std::optional<QString>> deleteMemo(QString id);

private:
    void _loadMemos();
    QCoro::Task<std::optional<QString>> _saveMemos();
    void sortNewestFirst();

    PreferenceStore &m_store;
    PersistedJsonList<VoiceMemo> m_memos;
};

} // namespace vovedi
