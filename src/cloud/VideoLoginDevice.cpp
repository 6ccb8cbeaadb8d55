/*
 * Reads one sign-in record from the service's JSON and turns its fields, and the time left of a
 * lockout, into display texts. fromJson gives either a complete record or an error, and the text
 * methods then work on that record without changing it. statusText and remainingText take the
 * current time from the caller, so they can be asked again as time passes; loginDateText also
 * depends on the system's preferred languages.
 */
#include "VideoLoginDevice.h"

#include "VideoCloudJson.h"
#include "VideoDateText.h"
#include "VideoLanguage.h"

VideoCloudResult<VideoLoginDevice> VideoLoginDevice::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return VideoCloudError::wrongFormat();
    // Handed to both date reads, so a bad loginAt or lastSeen is reported with the login date
    // text.
    const VideoCloudError badDate = VideoCloudError::decoding(VideoCloudText::invalidLoginDate);
    VideoCloudJsonReader reader(value.toObject());
    VideoLoginDevice entry;
    entry.id = reader.text("id");
    entry.device = reader.text("device");
    entry.platform = reader.text("platform");
    entry.location = reader.text("location");
    entry.maskedIP = reader.optionalText("maskedIP");
    entry.loginAt = reader.fractionalDate("loginAt", badDate);
    entry.current = reader.boolean("current");
    entry.lastSeen = reader.optionalFractionalDate("lastSeen", badDate);
    entry.provider = reader.optionalText("provider");
    entry.active = reader.optionalBoolean("active");
    if (!reader.ok())
        return reader.error();
    return entry;
}

QString VideoLoginDevice::deviceName() const
{
    QString label;
    // "Mac17,2" is matched whole because it names no family. The others go by prefix: "Macmini9,1"
    // becomes "Mac mini (Macmini9,1)".
    if (device == QLatin1String("Mac17,2") || device.startsWith(QLatin1String("MacBookPro")))
        label = QStringLiteral("MacBook Pro");
    else if (device.startsWith(QLatin1String("MacBookAir")))
        label = QStringLiteral("MacBook Air");
    else if (device.startsWith(QLatin1String("Macmini")))
        label = QStringLiteral("Mac mini");
    else if (device.startsWith(QLatin1String("iMac")))
        label = QStringLiteral("iMac");
    if (label.isEmpty())
        return device;
    return label + QStringLiteral(" (") + device + QLatin1Char(')');
}

QString VideoLoginDevice::loginDateText(const QString &language, const QTimeZone &zone) const
{
    // Fetched once so that the locale and the English test below work from the same list.
    const QStringList preferred = systemPreferredLanguages();
    const QString locale = videoLocaleName(language, preferred);
    if (resolvedLanguageCode(language, preferred) == QLatin1String("en"))
        return videoDateText(loginAt, locale, zone, VideoDateStyle::None, VideoDateStyle::None,
                             QStringLiteral("MMM d, yyyy 'at' h:mm a"));
    return videoDateText(loginAt, locale, zone, VideoDateStyle::Medium, VideoDateStyle::Short);
}

QString VideoLoginDevice::providerLabel() const
{
    if (provider == googleProvider)
        return QStringLiteral("Google");
    if (provider == facebookProvider)
        return QStringLiteral("Facebook");
    if (provider == QLatin1String("password"))
        return QStringLiteral("Email & Password");
    // Reached for an absent provider as well as for an identifier not matched above.
    return QStringLiteral("Sign-in method not recorded");
}

QString VideoLoginDevice::detailText() const
{
    if (!maskedIP)
        return location;
    QString address = *maskedIP;
    // Only the zero is chopped, so the dot stays: "a.b.c.0" becomes "a.b.c.xxx".
    if (address.endsWith(QLatin1String(".0")))
        address = address.chopped(1) + QStringLiteral("xxx");
    return location + QStringLiteral(" · ") + address;
}

QString VideoLoginDevice::statusText(const QDateTime &now) const
{
    // An absent value does not equal false, so such a record goes on to the texts based on time.
    if (active == false)
        return QStringLiteral("Signed out or expired");
    const QDateTime reference = lastSeen.value_or(loginAt);
    // Whole minutes, truncated toward zero.
    const qint64 minutes = reference.msecsTo(now) / 60000;
    // A reference time later than now gives zero or negative minutes and also lands here.
    if (minutes < 2)
        return QStringLiteral("Active now");
    if (minutes < 60)
        return QStringLiteral("Last seen %1m ago").arg(minutes);
    // Units are rounded down: 1500 minutes give 1d, while 150 minutes fall through to 2h.
    if (minutes >= 1440)
        return QStringLiteral("Last seen %1d ago").arg(minutes / 1440);
    return QStringLiteral("Last seen %1h ago").arg(minutes / 60);
}

std::optional<QString> VideoCloudLockout::remainingText(const QDateTime &retryAt, const QDateTime &now)
{
    // With an invalid date msecsTo returns 0, which counts as not locked.
    const qint64 remainingMs = now.msecsTo(retryAt);
    if (remainingMs <= 0 || remainingMs > 3601 * 1000)
        return std::nullopt;
    // 61001 ms become 62 seconds and show as "01:02"; the upper limit of 3601000 ms shows as
    // "60:01".
    const qint64 seconds = (remainingMs + 999) / 1000; // the smallest whole number not below
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
