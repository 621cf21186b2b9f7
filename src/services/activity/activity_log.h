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
        qint64 unreadable = 0; // records that could not be read (left in place, not counted)
    };

    // Finds the stored segments. A segment key that does not hold a list is set aside in the
    // quarantine and removed.
    explicit ActivityLog(PreferenceStore &store);

    // The segments found on opening, oldest first, for summarize(); empties this object's
    // hold on them.
    [[nodiscard]] QList<QStringList> takeStoredSegments();
    // Reads the segments; safe on any thread. Keeps the newest `newestCount` records whole.
    [[nodiscard]] static Summary summarize(const QList<QStringList> &segments, qsizetype newestCount);

    // Adds the record at the end of the newest segment and starts its write.
    void append(const AppActivity &activity);
    // Resumes once every write started so far has ended; false when one failed.
    [[nodiscard]] QCoro::Task<bool> settled() const { return m_saves.settled(); }

    [[nodiscard]] static QString segmentKey(int index);

private:
    PreferenceStore &m_store;
    QList<QStringList> m_stored;
    int m_currentIndex = -1; // -1 while no segment exists
    QStringList m_current; // the texts of the newest segment
    SaveTracker m_saves;
};

} // namespace vovedi
