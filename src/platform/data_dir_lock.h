#pragma once

// One process per data folder. Two processes writing the same stores undo each other's writes,
// so the first holds an exclusive lock on <data folder>/.lock for as long as it runs, and every
// later one is told who holds it and stops. The lock is the kernel's (flock): it ends with the
// process however that ends, so no stale lock survives a crash. A file lock cannot say who
// holds it, so the holder writes its process id into the file.

#include <QString>
#include <QtGlobal>

namespace vovedi {

class DataDirLock {
public:
    static constexpr auto kFileName = ".lock";

    // Tries to take the lock on the existing folder dataDir, without waiting.
    explicit DataDirLock(QString dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock &) = delete;
    DataDirLock &operator=(const DataDirLock &) = delete;

    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    // Another process holds the lock (as opposed to a lock file that could not be used).
    [[nodiscard]] bool isHeldElsewhere() const { return m_heldElsewhere; }
    // The holder's process id when another process holds the lock; 0 when it cannot be told.
    [[nodiscard]] qint64 holderPid() const { return m_holderPid; }
    // When not held: one line that says why, for the user.
    [[nodiscard]] QString explanation() const;

private:
    QString m_dataDir;
    int m_fd = -1;
    bool m_heldElsewhere = false;
    qint64 m_holderPid = 0;
    QString m_error;
};

} // namespace vovedi
