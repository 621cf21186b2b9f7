#include "platform/data_dir_lock.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vovedi {
namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The process id on the file's first line; 0 while the holder has not written it yet.
qint64 readPid(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, n).split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Written over the old id and then cut to length: a reader sees the old id or the new one on
// the first line, never an empty file (but for the moment after a new file is created).
bool writePid(int fd)
{
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
    return ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size()
            && ::ftruncate(fd, text.size()) == 0;
}

} // namespace

DataDirLock::DataDirLock(QString dataDir) : m_dataDir(QDir(dataDir).absolutePath())
{
    const QByteArray path = QFile::encodeName(m_dataDir + QLatin1Char('/') + QLatin1String(kFileName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = systemError();
        return;
    }
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        m_fd = fd;
        writePid(fd); // the lock holds without it; only the message to a second process lacks the id
        return;
    }
    if (errno != EWOULDBLOCK) {
        m_error = systemError();
        ::close(fd);
        return;
    }
    m_heldElsewhere = true;
    // A holder that has only just created the file writes its id a moment later.
    for (int attempt = 0; attempt < 50 && m_holderPid == 0; ++attempt) {
        m_holderPid = readPid(fd);
        if (m_holderPid == 0)
            QThread::msleep(10);
    }
    ::close(fd);
}

DataDirLock::~DataDirLock()
{
    // Closing the only descriptor ends the lock; the file stays, so that no other process
    // can ever lock a file that a third one is about to open under the same name.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString DataDirLock::explanation() const
{
    if (isHeld())
        return {};
    if (m_heldElsewhere)
        return QStringLiteral("Vovedi is already running with the data folder %1 (process %2)")
                .arg(m_dataDir,
                        m_holderPid > 0 ? QString::number(m_holderPid) : QStringLiteral("unknown"));
    return QStringLiteral("Cannot lock the data folder %1: %2").arg(m_dataDir, m_error);
}

} // namespace vovedi
