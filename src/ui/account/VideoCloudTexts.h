#pragma once

#include <QString>
#include <QUuid>

#include <optional>

class VideoCloudHistoryModel;

// The byte counts and dates of the account views.

// "%.2f GB" from 1,000,000,000 bytes up, else "%.2f MB" (negative counts too); decimal units, a full
// stop as separator and no grouping whatever the language.
QString formatCloudBytes(qint64 bytes);
// An internet date-time with or without fractional seconds as medium date and short time in the
// language's locale and the current time zone; nothing for no text or any other form.
std::optional<QString> formatCloudDate(const std::optional<QString> &text, const QString &language);

// Whether a local download counts as synced: it was saved by the signed-in user (nobody signed in: by
// nobody) and the synced records hold its id.
bool isSyncedLocalItem(const QUuid &id, const QString &ownerID, const QString &signedInUserID,
                       const VideoCloudHistoryModel &history);
