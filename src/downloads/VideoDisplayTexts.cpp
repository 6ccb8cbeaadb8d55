#include "VideoDisplayTexts.h"

#include <cmath>

QString byteSizeText(double bytes)
{
    if (bytes >= 1e9)
        return QString::asprintf("%.1f GB", bytes / 1e9);
    return QString::asprintf("%.1f MB", bytes / 1e6);
}

std::optional<QString> durationText(double seconds)
{
    // 2^63 and above would overflow the whole-second count.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9223372036854775808.0)
        return std::nullopt;
    const qint64 s = static_cast<qint64>(seconds);
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

QString formatDisplayName(const QString &preset)
{
    if (preset == QLatin1String("MP3 Audio"))
        return QStringLiteral("MP3 320 kbps");
    if (preset == QLatin1String("M4A"))
        return QStringLiteral("M4A (AAC)");
    if (preset == QLatin1String("Very Low MP4"))
        return QStringLiteral("Very Low (240p MP4)");
    return preset;
}

std::optional<QString> availabilityText(std::optional<bool> available)
{
    if (!available)
        return std::nullopt;
    return *available ? QStringLiteral("Available") : QStringLiteral("Unavailable");
}
