/*
 * Checks a finished file in the transfer folder and moves it to its final name. A reported path
 * may first get a real media extension, is then checked, and goes to commitFile with a visible
 * name and the link it came from. That link is stored as an extended attribute on the saved file,
 * which is how a later download tells its own earlier copy, to be replaced, from another file that
 * must stay. The move helpers report a taken name through errno, so their callers must read it
 * before doing anything else.
 */
#include "FileCommit.h"

#include "MediaProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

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

// "clip.mp4" → "clip (2).mp4"
QString numberedPath(const QString &path, int number)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 belongs to the stem: ".clip" becomes ".clip (2)", while "a.b.mp4"
    // becomes "a.b (2).mp4".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension));
}

} // namespace

bool isCommittableExtension(const QString &fileName)
{
    static const QStringList extensions = {"mp4", "m4v", "mov", "webm", "mkv", "m4a", "mp3",
                                           "flac", "wav", "opus", "ogg", "aac", "vtt", "srt"};
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Needs at least one character before the dot, so a bare ".mp4" is refused; "CLIP.MP4" is
    // accepted.
    return dot > 0 && extensions.contains(fileName.mid(dot + 1).toLower());
}

namespace {

// The cleaned path of a regular, non-empty file inside the folder.
std::optional<QString> regularFileInside(const QString &reportedPath, const QString &transferFolder)
{
    if (!QDir::isAbsolutePath(reportedPath))
        return std::nullopt;
    const QString path = QDir::cleanPath(reportedPath);
    // Cleaning comes first so that ".." parts cannot climb out behind a matching prefix. The added
    // slash keeps "/d/t10/a.mp4" from counting as inside "/d/t1".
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

// Whenever a step fails the reported path comes back unchanged. Its extension is not on the
// committable list, so checkedTransferFile then turns it down.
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
    // With "mp4" identified, "clip.unknown_video" becomes "clip.mp4".
    const QString named = path->chopped(unknown.size()) + u'.' + *extension;
    if (!moveItemWithoutReplacing(named, *path, nullptr))
        return reportedPath;
    return named;
}

std::optional<QString> replaceOrMoveItem(const QString &destination, const QString &source)
{
    // rename replaces an existing destination in one step, so the name never goes missing in
    // between. It works only within one file system.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return moveErrorText(destination, source, errno);
    return std::nullopt;
}

bool moveItemWithoutReplacing(const QString &destination, const QString &source, QString *error)
{
    // The kernel tests for an existing name and moves in one step, so a file created by another
    // process meanwhile is not overwritten.
    if (::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                    QFile::encodeName(destination).constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int code = errno;
    // A taken name leaves the error text untouched, since commitFile handles that case itself.
    if (code != EEXIST && error)
        *error = moveErrorText(destination, source, code);
    // Building the text may change errno, and commitFile depends on it to recognise EEXIST.
    errno = code;
    return false;
}

void removeItemIgnoringErrors(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links: without the second test, a link to a folder would have that folder's
    // contents deleted instead of the link.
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

// A failure is ignored, as the download itself is complete. Without the attribute, a later
// download of the same link gets a numbered name instead of replacing this file.
void setOriginLink(const QString &path, const QString &link)
{
    const QByteArray value = link.toUtf8();
    ::setxattr(QFile::encodeName(path).constData(), OriginAttribute, value.constData(), size_t(value.size()), 0);
}

std::optional<QString> originLink(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Asked for its size first: a link may be longer than any fixed buffer, and a cut one would not be
    // the same link any more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(native.constData(), OriginAttribute, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::getxattr(native.constData(), OriginAttribute, value.data(), size_t(value.size()));
        // The value may also have shrunk between the calls, so the second call's length counts.
        if (read >= 0)
            return QString::fromUtf8(value.constData(), read);
        if (errno != ERANGE) // it grew meanwhile: ask again
            return std::nullopt;
    }
    return std::nullopt;
}

// Keeps a saved file from being hidden: "..clip.mp4" becomes "clip.mp4", and "..." becomes
// "video". When no dot is left, the rest is taken as the extension, so ".mp4" becomes "video.mp4".
QString visibleFileName(const QString &fileName)
{
    qsizetype start = 0;
    while (start < fileName.size() && fileName[start] == u'.')
        ++start;
    if (start == 0)
        return fileName;
    const QString rest = fileName.mid(start);
    if (rest.isEmpty())
        return QStringLiteral("video");
    return rest.contains(u'.') ? rest : QStringLiteral("video.") + rest;
}

// Gives the form that is both stored and compared, so the two sides must come from here. A user
// name and password in the link are left out.
QString originOf(const QString &link)
{
    return QUrl(link).toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

std::optional<QString> commitFile(const QString &destination, const QString &source, const QString &origin,
                                  QString *error)
{
    // If "clip.mp4" exists from another link, "clip (2).mp4" is tried next; if that one came from
    // this link, it is replaced and the search ends.
    for (int number = 1; number < 10000; ++number) {
        const QString target = number == 1 ? destination : numberedPath(destination, number);
        QString moveError;
        bool moved = moveItemWithoutReplacing(target, source, &moveError);
        const bool taken = !moved && errno == EEXIST;
        // A file whose origin cannot be read counts as someone else's and is kept.
        if (taken && originLink(target) != origin)
            continue;
        if (taken) {
            const auto replaceError = replaceOrMoveItem(target, source);
            moved = !replaceError;
            moveError = replaceError.value_or(QString());
        }
        if (!moved) {
            if (error)
                *error = moveError;
            return std::nullopt;
        }
        // Needed after a replacement too: the attribute belonged to the old file and went with it.
        setOriginLink(target, origin);
        return target;
    }
    // Reached only when the plain name and numbers 2 to 9999 were all taken by files without this
    // origin.
    if (error)
        *error = QStringLiteral("Too many files named “%1” in the download folder.").arg(QFileInfo(destination).fileName());
    return std::nullopt;
}
