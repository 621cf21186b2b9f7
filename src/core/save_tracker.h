#pragma once

// The one way a service saves: the store's write is handed to track(), which waits for it and
// logs a failure as the service's line ("Error saving chat history: " and the error). The
// waiting holds nothing of the service, so the service may go away meanwhile.
//
//   m_saves.track(store.setStringList(key, texts), lcChat, prefix);          // started, not awaited
//   const bool written = co_await m_saves.track(store.remove(key), ...);     // awaited
//   const bool allWritten = co_await m_saves.settled();                      // every earlier save

#include "core/preference_store.h"
#include "core/wait_list.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vovedi {

class SaveTracker {
public:
    using Category = const QLoggingCategory &(*)();

    SaveTracker() = default;
    SaveTracker(const SaveTracker &) = delete;
    SaveTracker &operator=(const SaveTracker &) = delete;

    // True once every write reached the file. A failure logs failurePrefix followed by the
    // error of the first write that failed.
    QCoro::Task<bool> track(PendingWrite write, Category category, QString failurePrefix) const;
    QCoro::Task<bool> track(std::vector<PendingWrite> writes, Category category, QString failurePrefix) const;
    // As track(), for a caller that tells the user why: the error text of the failed write,
    // nullopt once it is in the file.
    QCoro::Task<std::optional<QString>> trackError(
            PendingWrite write, Category category, QString failurePrefix) const;

    // Resumes once every save tracked so far has ended; false when one of those that ended
    // since the previous settled() failed.
    QCoro::Task<bool> settled() const;
    [[nodiscard]] int pendingCount() const { return m_state->pending; }

private:
    struct State {
        int pending = 0;
        bool failed = false;
        WaitList waiters;
    };
    static QCoro::Task<std::optional<QString>> waitFor(std::shared_ptr<State> state, std::vector<PendingWrite> writes,
            Category category, QString failurePrefix);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace vovedi
