#pragma once

// Every activity ever recorded, kept in the preference store so that counts and the days with
// activity survive a restart. The log is append-only and split into segments of at most
// kSegmentSize records under the keys "activity_log_0", "activity_log_1", ..., one JSON text
// per record, oldest first: recording writes one row of the newest segment, and the work on
// the UI thread stays the same however long the log grows.
//
// Reading the whole log happens once, at start, off the UI thread (summarize()).

#include "core/preference_store.h"
#include "core/save_tracker.h"
#include "models/app_activity.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vovedi {

class ActivityLog {
public:
    static constexpr auto kKeyPrefix = "activity_log_";
    static constexpr qsizetype kSegmentSize = 1000;

    // What the log holds, as read at start.
    struct Summary {
        QHash<QString, qint64> counts; // per type, exact text
        QSet<QDate> activeDays; // local calendar days with at least one activity
        QList<AppActivity> newest; // newest first
        qint64 unreadable = 0; // records that could not be read (not counted)
        // Each segment that held such records (its place in the list given to summarize()),
        // with the records that could be read, for setAsideUnreadable().
        QList<std::pair<qsizetype, QStringList>> readableOfDamaged;
    };

    // Finds the stored segments. A segment key that does not hold a list is set aside in the
    // quarantine and removed.
    explicit ActivityLog(PreferenceStore &store);

    // The segments found on opening, oldest first, for summarize(); empties this object's
    // hold on them.
    [[nodiscard]] QList<QStringList> takeStoredSegments();
    // Reads the segments; safe on any thread. Keeps the newest `newestCount` records whole.
    [[nodiscard]] static Summary summarize(const QList<QStringList> &segments, qsizetype newestCount);

    // Keeps each damaged segment whole in the store's quarantine (the user is told), then
    // writes it again with only the records that could be read, so that they are read, and
    // the damage told, once. Records appended since the start stay.
    void setAsideUnreadable(const QList<std::pair<qsizetype, QStringList>> &readableOfDamaged);

    // Adds the record at the end of the newest segment and starts its write.
    void append(const AppActivity &activity);
    // Resumes once every write started so far has ended; false when one failed.
    [[nodiscard]] QCoro::Task<bool> settled() const { return m_saves.settled(); }

    [[nodiscard]] static QString segmentKey(int index);

private:
    PreferenceStore &m_store;
    QList<QStringList> m_stored;
    QList<int> m_storedIndices; // the key index of each stored segment, in step with m_stored
    qsizetype m_currentLoaded = 0; // how many records the newest segment held on opening
    int m_currentIndex = -1; // -1 while no segment exists
    QStringList m_current; // the texts of the newest segment
    SaveTracker m_saves;
};

} // namespace vovedi
