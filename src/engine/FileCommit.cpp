#include "FileCommit.h"

#include "MediaProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr char OriginAttribute[] = "user.xdg.origin.url";

QString moveErrorText(const QString &destination, const QString &source, int error)
{
    return QStringLiteral("“%1” couldn’t be moved to “%2”: %3")
        .arg(QFileInfo(source).fileName(), QFileInfo(destination).absolutePath(), QString::fromLocal8Bit(strerror(error)));
}

} // namespace

bool isCommittableExtension(const QString &fileName)
{
    static const QStringList extensions = {"mp4", "m4v", "mov", "webm", "mkv", "m4a", "mp3",
                                           "flac", "wav", "opus", "ogg", "aac", "vtt", "srt"};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 && extensions.contains(fileName.mid(dot + 1).toLower());
}

namespace {

// The cleaned path of a regular, non-empty file inside the folder.
std::optional<QString> regularFileInside(const QString &reportedPath, const QString &transferFolder)
{
    if (!QDir::isAbsolutePath(reportedPath))
        return std::nullopt;
    const QString path = QDir::cleanPath(reportedPath);
    if (!path.startsWith(QDir::cleanPath(transferFolder) + u'/'))
        return std::nullopt;
    // lstat: a link inside the folder that points elsewhere is not a finished download.
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 1)
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> checkedTransferFile(const QString &reportedPath, const QString &transferFolder)
{
    const std::optional<QString> path = regularFileInside(reportedPath, transferFolder);
    if (!path || !isCommittableExtension(QFileInfo(*path).fileName()))
        return std::nullopt;
    return path;
}

QString withMediaExtension(const QString &reportedPath, const QString &transferFolder)
{
    static const QString unknown = QStringLiteral(".unknown_video");
    if (!reportedPath.endsWith(unknown))
        return reportedPath;
    const std::optional<QString> path = regularFileInside(reportedPath, transferFolder);
    if (!path)
        return reportedPath;
    const std::optional<QString> extension = identifyMediaExtension(*path);
    if (!extension)
        return reportedPath;
    const QString named = path->chopped(unknown.size()) + u'.' + *extension;
    if (!moveItemWithoutReplacing(named, *path, nullptr))
        return reportedPath;
    return named;
}

std::optional<QString> replaceOrMoveItem(const QString &destination, const QString &source)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return moveErrorText(destination, source, errno);
    return std::nullopt;
}

bool moveItemWithoutReplacing(const QString &destination, const QString &source, QString *error)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                    QFile::encodeName(destination).constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int code = errno;
    if (code != EEXIST && error)
        *error = moveErrorText(destination, source, code);
    errno = code;
    return false;
}

void removeItemIgnoringErrors(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void removeItemIfPresent(const std::optional<QString> &path)
{
    if (path && !path->isEmpty())
        removeItemIgnoringErrors(*path);
}

void setOriginLink(const QString &path, const QString &link)
{
    const QByteArray value = link.toUtf8();
    ::setxattr(QFile::encodeName(path).constData(), OriginAttribute, value.constData(), size_t(value.size()), 0);
}

std::optional<QString> originLink(const QString &path)
{
    char buffer[8192];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), OriginAttribute, buffer, sizeof buffer);
    if (size < 0)
        return std::nullopt;
    return QString::fromUtf8(buffer, size);
}
