#pragma once

#include "VideoCloudError.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QTimeZone>

#include <optional>

// One sign-in of the account as the service's activity list reports it. Only ever read from the
// service. Its dates must carry fractional seconds; any other date form fails the whole reply.
struct VideoLoginDevice
{
    QString id;
    QString device;
    QString platform;
    QString location;
    std::optional<QString> maskedIP;
    QDateTime loginAt;
    bool current = false;
    std::optional<QDateTime> lastSeen;
    std::optional<QString> provider;
    std::optional<bool> active;

    static VideoCloudResult<VideoLoginDevice> fromJson(const QJsonValue &value);
    bool operator==(const VideoLoginDevice &other) const = default;

    // The identifiers under which the service records Google and Facebook sign-ins.
    static inline const QString googleProvider = QStringLiteral("google.com");
    static inline const QString facebookProvider = QStringLiteral("facebook.com");

    // "MacBook Pro (MacBookPro18,3)" for the model families the service names, else `device` alone.
    QString deviceName() const;
    // `loginAt` in the language's locale and the zone: "Jan 5, 2024 at 3:04 PM" in English, the
    // locale's medium date and short time otherwise.
    QString loginDateText(const QString &language, const QTimeZone &zone) const;
    // "Google", "Facebook", "Email & Password" or "Sign-in method not recorded".
    QString providerLabel() const;
    // The location, and the masked address after " · " (a final ".0" shown as ".xxx").
    QString detailText() const;
    // "Active now", "Last seen 5m ago", "…h ago", "…d ago", or "Signed out or expired".
    QString statusText(const QDateTime &now) const;
};

// The countdown of an e-mail sign-in lockout.
namespace VideoCloudLockout {
// "mm:ss" (minutes may pass 59) of the whole seconds until `retryAt`, rounded up, while more than 0 and
// at most 3601 seconds remain; nothing otherwise (not locked).
std::optional<QString> remainingText(const QDateTime &retryAt, const QDateTime &now);
} // namespace VideoCloudLockout
