/*
 * Sets the process umask so that new files are created for the owner only. It also walks a folder
 * tree with lstat, changing folders to kFolderMode and other entries to kFileMode. Each failure is
 * collected as a text line, and the walk goes on.
 */
#include "platform/private_files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vovedi {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

QString failure(const QByteArray &path)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
}

void tighten(const QByteArray &path, QStringList &failures, int depth)
{
    struct stat info { };
    // A missing path is not a failure, so makePrivate accepts a folder that is not there and an
    // entry removed during the walk.
    if (::lstat(path.constData(), &info) != 0) {
        if (errno != ENOENT)
            failures.push_back(failure(path));
        return;
    }
    if (S_ISLNK(info.st_mode))
        return; // what a link points to is not ours to change
    const bool folder = S_ISDIR(info.st_mode);
    const mode_t wanted = folder ? kFolderMode : kFileMode;
    // 07777 keeps only the permission, set-id and sticky bits, and chmod runs only when these
    // differ from the wanted mode.
    if ((info.st_mode & 07777) != wanted && ::chmod(path.constData(), wanted) != 0)
        failures.push_back(failure(path));
    // Recursion stops more than 32 levels below the starting folder.
    if (!folder || depth > 32)
        return;
    DIR *dir = ::opendir(path.constData());
    if (!dir) {
        failures.push_back(failure(path));
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        tighten(path + '/' + entry->d_name, failures, depth + 1);
    }
    ::closedir(dir);
}

} // namespace

void restrictNewFileModes()
{
    ::umask(077);
}

QStringList makePrivate(const QString &folder)
{
    QStringList failures;
    tighten(QFile::encodeName(folder), failures, 0);
    return failures;
}

} // namespace vovedi
