#include "VideoTransferTelemetry.h"

#include <cmath>

std::optional<double> VideoTransferTelemetry::etaSeconds() const
{
    if (!total)
        return std::nullopt;
    const double left = *total - downloaded;
    if (left <= 0)
        return 0.0;
    if (!speed || !std::isfinite(*speed) || *speed <= 0)
        return std::nullopt;
    return left / *speed;
}

QString VideoTransferTelemetry::progressText() const
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    const QString speedText = megabytesText(speed.value_or(0)) + QStringLiteral("/s");
    if (!total)
        return megabytesText(downloaded) + QStringLiteral(" / Size unavailable") + dot + speedText + dot
            + QStringLiteral("ETA unavailable");
    return megabytesText(downloaded) + QStringLiteral(" / ") + (approximate ? QStringLiteral("\u2248 ") : QString())
        + megabytesText(*total) + QStringLiteral(" (") + megabytesText(std::max(*total - downloaded, 0.0))
        + QStringLiteral(" left)") + dot + speedText + dot + etaText(etaSeconds());
}

QString megabytesText(double bytes)
{
    // QString::number never uses the user's locale: always "1.2", never "1,2".
    return QString::number(bytes / 1'000'000.0, 'f', 1) + QStringLiteral(" MB");
}

QString etaText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds >= std::ldexp(1.0, 62))
        return QStringLiteral("ETA unavailable");
    const auto s = static_cast<qint64>(std::ceil(*seconds));
    if (s < 60)
        return QStringLiteral("~%1s left").arg(s);
    if (s < 3600)
        return QStringLiteral("~%1m %2s left").arg(s / 60).arg(s % 60);
    return QStringLiteral("~%1h %2m left").arg(s / 3600).arg((s % 3600) / 60);
}
