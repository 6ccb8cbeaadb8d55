/*
 * Turns typed start and end times into whole seconds, checks them as a range, and renders a range
 * as yt-dlp arguments or as a label. The validation parses both texts itself, while the rendering
 * functions take plain seconds and check nothing, so they count on a pair that has already been
 * validated.
 */
#include "VideoClipRange.h"

#include <cmath>

std::optional<qint64> parseClipTime(const QString &text)
{
    const QStringList pieces = text.trimmed().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() != 2 && pieces.size() != 3)
        return std::nullopt;
    QList<qint64> numbers;
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            return std::nullopt;
        // toLongLong alone would also accept a sign or surrounding spaces, so "+1:05" has to be
        // stopped here.
        for (QChar c : piece) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        if (!ok)
            return std::nullopt; // does not fit in 64 bits
        numbers.append(value);
    }
    // The leading field, minutes or hours, may run to 9999, so "90:00" is valid and gives 5400.
    // The last field is always seconds.
    if (numbers.first() > 9999 || numbers.last() > 59)
        return std::nullopt;
    if (numbers.size() == 2)
        return numbers[0] * 60 + numbers[1];
    if (numbers[1] > 59)
        return std::nullopt;
    // "1:02:03" gives 3600 + 120 + 3 = 3723.
    return numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
}

std::optional<VideoClipRange> validateClipRange(const QString &startText, const QString &endText,
                                                std::optional<double> duration)
{
    const auto start = parseClipTime(startText);
    if (!start)
        return std::nullopt;
    const auto end = parseClipTime(endText);
    if (!end || *start >= *end)
        return std::nullopt;
    // An absent, non-finite or non-positive duration sets no limit. An end equal to the duration
    // is accepted.
    if (duration && std::isfinite(*duration) && *duration > 0 && static_cast<double>(*end) > *duration)
        return std::nullopt;
    return VideoClipRange{*start, *end};
}

QStringList clipArguments(qint64 start, qint64 end)
{
    // For 65 and 130 the section reads "*65-130".
    return {QStringLiteral("--download-sections"), QStringLiteral("*%1-%2").arg(start).arg(end),
            QStringLiteral("--force-keyframes-at-cuts")};
}

QString clipTimeLabel(qint64 seconds)
{
    // 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5 seconds, so "1h02m05s"; below one hour
    // the hour part is left out.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    const QString rest = QStringLiteral("%1m%2s")
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1h").arg(hours) + rest : rest;
}

QString clipLabel(qint64 start, qint64 end)
{
    return QLatin1Char('[') + clipTimeLabel(start) + QLatin1Char('-') + clipTimeLabel(end) + QLatin1Char(']');
}
