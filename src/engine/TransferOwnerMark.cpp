/*
 * Ties a transfer's hidden files to the run that made them by means of flock, and clears away
 * those whose lock nobody holds any more. Marking a folder or a file opens it, locks it and then
 * confirms that the path still names the locked file; the returned object owns the descriptor, and
 * closing that descriptor gives the mark up. The sweep works from the other side: it tries for the
 * same lock without waiting, and getting it means the owner is gone.
 */
#include "TransferOwnerMark.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In seconds; measured against the folder's own mtime, which moves when entries directly inside it
// are added or removed.
constexpr time_t UnmarkedFolderAge = 10 * 60;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// True when `fd` still is the file at `path`: a sweep may have removed it before the mark was taken.
bool stillAt(int fd, const QString &path)
{
    // Device and inode together identify a file, so a new file created under the same name does
    // not pass for the opened one.
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(native(path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// An exclusive lock on the file at `path` without waiting; -1 when its owner still holds it (or it is
// not a plain file that can be opened).
int takeAbandonedLock(const QString &path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file check
    // below then turns it away. The caller must close the descriptor it gets.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TransferOwnerMark &TransferOwnerMark::operator=(TransferOwnerMark &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // The old descriptor is closed first, which drops its lock. Resetting the source to -1
        // keeps its destructor from closing the descriptor that now belongs here.
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TransferOwnerMark::~TransferOwnerMark()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<TransferOwnerMark> TransferOwnerMark::lock(const QString &path, int flags)
{
    // The lock belongs to the open file, not to the process, so a child that kept this descriptor
    // across exec would hold the mark after the owner had ended; O_CLOEXEC prevents that. The mode
    // matters only when `flags` contains O_CREAT.
    const int fd = ::open(native(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    TransferOwnerMark mark(fd);
    // This lock waits, since a sweep may hold the file for a moment. By the time the sweep lets go
    // it may have unlinked the file, hence the second test. `mark` already owns the descriptor, so
    // a failure here closes it.
    if (::flock(fd, LOCK_EX) != 0 || !stillAt(fd, path))
        return std::nullopt;
    return mark;
}

std::optional<TransferOwnerMark> TransferOwnerMark::markFolder(const QString &folder)
{
    return lock(folder + u'/' + QLatin1String(TransferOwnerFileName), O_RDWR | O_CREAT | O_EXCL);
}

std::optional<TransferOwnerMark> TransferOwnerMark::markFile(const QString &path)
{
    return lock(path, O_RDONLY);
}

void sweepStaleTransfers(const QString &folder)
{
    const QDir directory(folder);
    const QStringList entries = directory.entryList({QStringLiteral(".tavrin-transfer-*"), QStringLiteral(".*.partial-*")},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString path = directory.filePath(name);
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode) && name.startsWith(QLatin1String(".tavrin-transfer-"))) {
            const QString owner = path + u'/' + QLatin1String(TransferOwnerFileName);
            struct stat ownerInfo {};
            if (::lstat(native(owner).constData(), &ownerInfo) != 0) {
                // Only a missing mark counts; another error says nothing about the owner. The age
                // limit spares a folder caught between its creation and markFolder.
                if (errno == ENOENT && std::time(nullptr) - info.st_mtime > UnmarkedFolderAge)
                    QDir(path).removeRecursively();
                continue;
            }
            const int lock = takeAbandonedLock(owner);
            if (lock < 0)
                continue;
            // The lock is held until the removal is over, and is closed only afterwards.
            QDir(path).removeRecursively();
            ::close(lock);
        } else if (S_ISREG(info.st_mode) && name.contains(QLatin1String(".partial-"))) {
            const int lock = takeAbandonedLock(path);
            if (lock < 0)
                continue;
            // The name may have gone to another file since it was opened, and unlink works by
            // name.
            if (stillAt(lock, path))
                ::unlink(native(path).constData());
            ::close(lock);
        }
    }
}
