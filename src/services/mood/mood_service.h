#pragma once

// The user's mood check-ins, newest first, kept under "mood_entries" as one compact JSON text
// per entry, and every question the screens ask about them: the latest entries, a week's
// entries and average, the trend, the distribution over the five bands and the most frequent
// activities.
//
// The counts behind the distribution and the top activities are kept up to date with each
// change, so answering stays cheap however many check-ins there are.
//
// The stored list is decoded off the UI thread; adding or deleting waits for it, so nothing
// is saved over entries not yet read. A stored list that cannot be read loads nothing: the
// list stays empty and the stored value is kept aside, so the next check-in cannot destroy it.

#include "core/observable.h"
#include "core/ordered_map.h"
#include "core/persisted_json_list.h"
#include "core/wait_list.h"
#include "models/mood_entry.h"

#include <QCoroTask>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace vovedi {

class PreferenceStore;

class MoodService : public Observable {
    Q_OBJECT
public:
    static constexpr auto kStoreKey = "mood_entries";

    // Starts loading the stored entries without waiting.
    explicit MoodService(PreferenceStore &store, QObject *parent = nullptr);
    ~MoodService() override;

    // Gives the entry the next id (one more than the largest, an entry without id counting as
    // 0), places it by time, notifies, and saves. Resumes with nullopt once it is stored, or
    // with the store's error; a failed save takes the entry out again (and notifies), so what
    // shows is what is stored.
    QCoro::Task<std::optional<QString>> addMoodEntry(MoodEntry entry);
    // Removes every entry with the id, notifies and saves (even when none had it).
    QCoro::Task<std::optional<QString>> deleteMoodEntry(qint64 id);

    [[nodiscard]] const QList<MoodEntry> &entries() const { return m_list.items(); }
    // The newest `count` entries (all of them when there are fewer).
    [[nodiscard]] QList<MoodEntry> getRecentEntries(qsizetype count) const;
    // The entries strictly after weekStart and strictly before weekStart + 7 days, newest first.
    [[nodiscard]] QList<MoodEntry> getMoodEntriesForWeek(LocalDateTime weekStart) const;
    // Their mean score, 0 when there are none.
    [[nodiscard]] double getAverageMoodForWeek(LocalDateTime weekStart) const;
    // "Improving", "Stable", "Declining" or "Insufficient data": the newest 7 entries against
    // the 7 before them.
    [[nodiscard]] QString getMoodTrend() const;
    // Band name to count, the bands in the order they first occur walking newest first.
    [[nodiscard]] OrderedMap<int> getMoodDistribution() const;
    // At most 5 (activity, count) pairs, highest count first; equal counts in the order the
    // activities first occur walking newest first.
    [[nodiscard]] QList<std::pair<QString, int>> getTopActivities() const;

    // The start of the rolling week that ends now: with the strict bounds, a check-in made at
    // this very moment is in it.
    [[nodiscard]] static LocalDateTime rollingWeekStart(LocalDateTime now);

    // Resumes once every save started so far has ended.
    QCoro::Task<bool> settled() const { return m_list.settled(); }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Resumes once the stored entries have been read (at once when they have).
    QCoro::Task<void> whenLoaded();

private:
    struct Decoded {
        QList<MoodEntry> entries; // newest first
        QStringList texts; // in step with entries
        std::optional<QString> failure; // why nothing could be read
    };
    // Runs on a worker thread.
    static Decoded decode(QStringList texts);
    void _loadData();
    void _finishLoading(std::optional<QString> failure);
    QCoro::Task<std::optional<QString>> _saveData();
    void countIn(const MoodEntry &entry, int delta);
    void recount();

    PreferenceStore &m_store;
    PersistedJsonList<MoodEntry> m_list;
    std::array<int, 5> m_bandCounts {}; // indexed by bandIndex()
    QHash<QString, int> m_activityCounts;
    bool m_loaded = false;
    bool m_closing = false;
    WaitList m_loadWaiters;
    QFutureWatcher<Decoded> m_loading; // decoding the stored list on a worker thread
};

} // namespace vovedi
