#pragma once

#include <QString>

#include <optional>

// Moving finished files out of a run's hidden staging place into the download folder.

// The platform texts the runner reports when a finished file is refused or the output cannot be read.
inline const QString corruptFileText = QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");
inline const QString fileReadErrorText = QStringLiteral("The file couldn’t be opened.");

// Media and subtitle extensions: the only files a run may put into the download folder.
bool isCommittableExtension(const QString &fileName);

// The finished file `reportedPath` as it may be committed: inside `transferFolder` (after resolving "."
// and ".."), a regular non-empty file with a committable extension. None for anything else.
std::optional<QString> checkedTransferFile(const QString &reportedPath, const QString &transferFolder);

// yt-dlp names a media answer whose link shows no extension "….unknown_video". Such a file, when it is
// a regular file inside `transferFolder`, is renamed there with the extension its container and
// streams call for (as ffprobe reads them) and its new path returned. Any other path comes back as it
// is, and so does a file that ffprobe cannot place, which the commit then refuses by its name.
QString withMediaExtension(const QString &reportedPath, const QString &transferFolder);

// Renames `source` onto `destination`, replacing a file that is there. Returns the error text, if any.
std::optional<QString> replaceOrMoveItem(const QString &destination, const QString &source);
// Renames `source` to `destination` only while nothing exists there. Returns false with errno EEXIST
// when something does; `error` gets the text of any other failure.
bool moveItemWithoutReplacing(const QString &destination, const QString &source, QString *error);

void removeItemIgnoringErrors(const QString &path);
void removeItemIfPresent(const std::optional<QString> &path);

// The name a finished file is committed under: never a hidden one. Leading dots go ("…" titles, names
// that yt-dlp makes from a title starting with "."); a name that was nothing but "." and an extension
// becomes "video" with that extension.
QString visibleFileName(const QString &fileName);

// The link as a saved file's origin is recorded: without user name and password, fully encoded.
QString originOf(const QString &link);

// Moves `source` into place as `destination`. A file there that was saved from the same link `origin`
// is replaced; one saved from another link (or of unknown origin) is kept, and the file takes the first
// free name of "name (2).ext", "name (3).ext"… The committed file records `origin`. Returns the path it
// was committed under, or none with `error` set.
std::optional<QString> commitFile(const QString &destination, const QString &source, const QString &origin,
                                  QString *error);

// The link a saved file came from, kept in the file's "user.xdg.origin.url" attribute as browsers and
// curl do. Reading gives none when the file has no such attribute or the file system keeps none.
void setOriginLink(const QString &path, const QString &link);
std::optional<QString> originLink(const QString &path);
