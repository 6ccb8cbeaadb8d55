#pragma once

#include <QString>

// The one text a download run returns: "SAVED:" + the saved file's path, "Download cancelled.", or the
// failure message.
namespace DownloadResult {

inline const QString cancelledText = QStringLiteral("Download cancelled.");
inline const QString savedPrefix = QStringLiteral("SAVED:");

inline QString saved(const QString &path)
{
    return savedPrefix + path;
}

inline bool isSaved(const QString &result)
{
    return result.startsWith(savedPrefix);
}

// The saved file's path; empty for any other result.
inline QString savedPath(const QString &result)
{
    return isSaved(result) ? result.mid(savedPrefix.size()) : QString();
}

} // namespace DownloadResult
