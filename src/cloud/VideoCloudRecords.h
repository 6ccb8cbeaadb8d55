#pragma once

#include "VideoCloudError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <optional>

// The value records of the cloud account. Each reads and writes its own JSON form; reading is strict
// (a required key missing or of the wrong type fails the whole record) and ignores unknown keys.

// The synced metadata of one finished download. Single-letter keys keep the uploads small.
struct VideoCloudItem
{
    QUuid id;                          // "i"
    QString title;                     // "t"
    QUrl source;                       // "u"
    std::optional<QUrl> thumbnail;     // "h", left out when absent
    QString format;                    // "f"
    qint64 bytes = 0;                  // "b"
    QString downloadedAt;              // "d", ISO 8601 UTC text, kept as written

    QJsonObject toJson() const;
    static VideoCloudResult<VideoCloudItem> fromJson(const QJsonValue &value);
    bool operator==(const VideoCloudItem &other) const = default;
};

struct VideoCloudUser
{
    QString id;
    QString name;
    QString email;

    QJsonObject toJson() const;
    static VideoCloudResult<VideoCloudUser> fromJson(const QJsonValue &value);
    bool operator==(const VideoCloudUser &other) const = default;
};

// The service's reply to an e-mail sign-in or a browser code exchange.
struct VideoCloudAuthReply
{
    QString token;
    VideoCloudUser user;
    QString expiresAt;

    QJsonObject toJson() const;
    static VideoCloudResult<VideoCloudAuthReply> fromJson(const QJsonValue &value);
    bool operator==(const VideoCloudAuthReply &other) const = default;
};

// The service's reply to a history upload or a history page.
struct VideoCloudSyncReply
{
    VideoCloudUser user;
    QList<VideoCloudItem> items;
    QStringList accepted;
    qint64 totalCount = 0;
    qint64 totalBytes = 0;
    QString syncedAt;
    std::optional<QString> nextCursor;

    QJsonObject toJson() const;
    static VideoCloudResult<VideoCloudSyncReply> fromJson(const QJsonValue &value);
    bool operator==(const VideoCloudSyncReply &other) const = default;
};

// One account's offline queue and its mirror of the cloud history.
struct VideoCloudPartition
{
    QList<VideoCloudItem> pending;
    QList<VideoCloudItem> items;
    qint64 totalCount = 0;
    qint64 totalBytes = 0;
    std::optional<QString> lastSync;

    QJsonObject toJson() const;
    static VideoCloudResult<VideoCloudPartition> fromJson(const QJsonValue &value);
    bool operator==(const VideoCloudPartition &other) const = default;
};

// The document kept as the account's state file.
struct VideoCloudDiskState
{
    std::optional<VideoCloudUser> user;
    QMap<QString, VideoCloudPartition> partitions; // keyed by user id

    QJsonObject toJson() const;
    static VideoCloudResult<VideoCloudDiskState> fromJson(const QJsonValue &value);
    bool operator==(const VideoCloudDiskState &other) const = default;
};

// One sent support ticket, in the form the support-ticket history stores it.
struct VideoAccountSupportTicket
{
    QUuid id;
    QString title;
    double sentAt = 0; // seconds since 2001-01-01 00:00:00 UTC, as the stored history writes dates
    QString preview;
    QString email;
    qint64 photoCount = 0;
    std::optional<QString> message;

    QDateTime sentDate() const;
    QJsonObject toJson() const;
    static VideoCloudResult<VideoAccountSupportTicket> fromJson(const QJsonValue &value);
    bool operator==(const VideoAccountSupportTicket &other) const = default;
};

// The pending browser sign-in; held in memory only. Its age is measured on the monotonic clock, so a
// change of the system clock neither expires nor revives a return link.
struct VideoCloudBrowserAttempt
{
    QString state;    // 64 lower-case hexadecimal characters, sent to the account page and expected back
    QString verifier; // 64 lower-case hexadecimal characters, sent only in the code exchange
    std::chrono::steady_clock::time_point createdAt;
};

// The identity providers the account page can be asked to start with, in the order of the list.
enum class VideoCloudProvider { google, facebook };

namespace VideoCloudProviders {
const QList<VideoCloudProvider> &allCases();
QString rawValue(VideoCloudProvider provider); // "google", "facebook"
std::optional<VideoCloudProvider> fromRawValue(const QString &raw);
QString title(VideoCloudProvider provider);    // "Continue with Google", …
} // namespace VideoCloudProviders

// 32 bytes of the system's cryptographically secure random source as 64 lower-case hexadecimal
// characters; nothing when the source fails.
std::optional<QString> randomHexToken();

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
QString sha256Hex(const QByteArray &bytes);

// The link when it may be synced: at most 2048 user-perceived characters, http or https in any letter
// case, with a host and without user or password parts. Anything else gives nothing.
std::optional<QUrl> cloudItemSourceURL(const QString &text);

// Number of user-perceived characters (grapheme clusters) of the text, counting no further than `limit`.
qsizetype userPerceivedLength(const QString &text, qsizetype limit);
// The first `count` user-perceived characters of the text.
QString userPerceivedPrefix(const QString &text, qsizetype count);
