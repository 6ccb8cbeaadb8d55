#pragma once

#include "VideoDownloadRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The stored form of the download history and the small rules around saved files.
namespace DownloadHistory {

inline constexpr int MaxRows = 100;
inline constexpr auto DefaultPlaylistFolder = "Playlist";

// One JSON array of objects, newest first. Absent optional fields are left out; dates are seconds since
// 2001-01-01 UTC. Fails (none) only for a row whose date cannot be written.
std::optional<QByteArray> encode(const QList<DownloadHistoryItem> &rows);
// The whole document or nothing: a row without id, name, path, kind or savedAt, or any value of the
// wrong type, fails it. Unknown keys are ignored; null counts as absent.
std::optional<QList<DownloadHistoryItem>> decode(const QByteArray &document);

// Extensions that are never a saved media file (partial downloads, sidecars, images, subtitles).
bool isNeverMediaExtension(const QString &extension);

} // namespace DownloadHistory

// The per-playlist subfolder of `basePath` for a playlist titled `title`: separators and control
// characters become "-", dots and blanks are trimmed, at most 180 bytes of UTF-8, "Playlist" when
// nothing is left. Returns the cleaned path of the subfolder.
QString sanitizedFolderName(const QString &title, const QString &basePath);
