/*
 * Keeps string secrets in one JSON object in a single file. read parses the whole file and returns
 * the string under one key. write reads everything, inserts the key and replaces the file through
 * a sibling temporary that is synced and renamed over it. An absent file reads as an empty store.
 * An unreadable or malformed file throws SecureStoreError, so a write never overwrites a file it
 * could not parse.
 */
#include "platform/file_secure_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vovedi {
namespace {

// Every failure in this file leaves through here as a SecureStoreError carrying the message.
[[noreturn]] void fail(const QString &what)
{
    throw SecureStoreError(what.toStdString());
}

QString systemError()
{
    // errno must be read right after the failing call, before any other system call can change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The whole file as one JSON object; an absent file is an empty store.
QJsonObject readAll(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON that is not an object, such as a top-level array, is rejected like a parse error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("%1 is not a valid secure store file").arg(path));
    return document.object();
}

void writeFully(int fd, const QByteArray &bytes, const QString &path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes at the first unwritten byte.
        // A signal interruption (EINTR) is retried.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 is treated as a failure too, since it would otherwise loop forever without
        // progress.
        if (n <= 0)
            fail(QStringLiteral("cannot write %1: %2").arg(path, systemError()));
        done += n;
    }
}

// Writes a sibling temporary file created with mode 0600 (never readable by others, not even
// for a moment), syncs it and renames it over the old file, so a crash leaves either the old
// or the new content.
void replaceAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray finalPath = QFile::encodeName(path);
    const QByteArray tempPath = finalPath + ".tmp";
    ::unlink(tempPath.constData());
    // O_EXCL together with O_NOFOLLOW refuses to write through a file or symlink that appeared at
    // the temporary path after the unlink.
    const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fail(QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(tempPath), systemError()));
    try {
        writeFully(fd, bytes, path);
        // The data is synced before the rename, so the new name never points at content that is
        // not yet on disk.
        if (::fsync(fd) != 0)
            fail(QStringLiteral("cannot sync %1: %2").arg(path, systemError()));
    } catch (...) {
        ::close(fd);
        ::unlink(tempPath.constData());
        throw;
    }
    ::close(fd);
    if (::rename(tempPath.constData(), finalPath.constData()) != 0) {
        // The error text is taken before unlink, which could overwrite errno.
        const QString error = systemError();
        ::unlink(tempPath.constData());
        fail(QStringLiteral("cannot replace %1: %2").arg(path, error));
    }
    // Syncing the directory makes the rename itself durable. If the directory cannot be opened,
    // this is ignored, because the new file is already in place.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace

FileSecureStore::FileSecureStore(QString filePath) : m_filePath(std::move(filePath))
{
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    // A missing key and a non-string value both read as nullopt.
    const QJsonValue value = readAll(m_filePath).value(key);
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<void> FileSecureStore::write(QString key, QString value)
{
    // Read, modify, write: other keys survive, and writing an existing key replaces its value. A
    // malformed file throws here, before anything is written.
    QJsonObject values = readAll(m_filePath);
    values.insert(key, value);
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        fail(QStringLiteral("cannot create the directory of %1").arg(m_filePath));
    replaceAtomically(m_filePath, QJsonDocument(values).toJson(QJsonDocument::Compact));
    co_return;
}

} // namespace vovedi
