/*
 * Adds up how many bytes a preset's download would take, from a probe's JSON alone. The object
 * that lists formats is found first, then the size comes either from a fixed audio bit rate times
 * the duration, or from the formats that chooseFormats picks. A figure that cannot be worked out
 * for the whole download gives none, not a partial sum.
 */
#include "FormatSizeEstimate.h"

#include "LocalFormatChoice.h"
#include "QualityPresets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// A double at or above this has no qint64 value, and casting it would be undefined.
constexpr double Limit = 9223372036854775808.0; // 2^63

// The object whose formats describe the link: the first playlist entry that has any, else the top level.
QJsonObject describedObject(const QJsonObject &root)
{
    // A single video has no "entries", so the loop runs zero times and the top level is used.
    for (const QJsonValue &entry : root.value(QLatin1String("entries")).toArray())
        if (entry.isObject() && !probeFormatObjects(entry.toObject()).isEmpty())
            return entry.toObject();
    return root;
}

// Drops the fraction, so 1234.9 becomes 1234. NaN, infinity, zero and negative sums give none.
std::optional<qint64> truncatedSize(double bytes)
{
    if (!std::isfinite(bytes) || bytes <= 0 || bytes >= Limit)
        return std::nullopt;
    return qint64(bytes);
}

} // namespace

QList<QJsonObject> probeFormatObjects(const QJsonObject &object)
{
    QList<QJsonObject> formats;
    for (const QJsonValue &value : object.value(QLatin1String("formats")).toArray())
        if (value.isObject())
            formats.append(value.toObject());
    return formats;
}

std::optional<VideoFormatEstimate> estimateFormatSize(const QByteArray &probeJson, const QString &preset)
{
    const QJsonDocument document = QJsonDocument::fromJson(probeJson);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = describedObject(document.object());
    const QList<QJsonObject> formats = probeFormatObjects(object);
    if (formats.isEmpty())
        return std::nullopt;
    const QJsonValue durationValue = object.value(QLatin1String("duration"));
    const double duration = durationValue.isDouble() ? durationValue.toDouble() : 0;

    const std::optional<AudioCodec> codec = audioCodec(preset);
    if (codec && codec->quality) {
        // One kbit/s is 125 bytes per second: 200 s at quality 320 gives 8000000 bytes. A missing
        // duration counts as 0 and ends as none.
        const auto bytes = truncatedSize(duration * *codec->quality * 125);
        if (!bytes)
            return std::nullopt;
        return VideoFormatEstimate{*bytes, true, 0};
    }

    const QList<QJsonObject> chosen = chooseFormats(formats, preset);
    if (chosen.isEmpty())
        return std::nullopt;
    double sum = 0;
    bool approximate = false;
    int resolution = 0;
    for (const QJsonObject &format : chosen) {
        const QJsonValue size = format.value(QLatin1String("filesize"));
        const QJsonValue approx = format.value(QLatin1String("filesize_approx"));
        const QJsonValue tbr = format.value(QLatin1String("tbr"));
        // An exact size wins over yt-dlp's approximation, and that over bit rate times duration.
        // One stream without any of the three voids the estimate, since the rest alone would be
        // too low.
        if (size.isDouble()) {
            sum += size.toDouble();
        } else if (approx.isDouble()) {
            sum += approx.toDouble();
            approximate = true;
        } else if (duration > 0 && tbr.isDouble()) {
            sum += tbr.toDouble() * duration * 125;
            approximate = true;
        } else {
            return std::nullopt;
        }
        const QJsonValue height = format.value(QLatin1String("height"));
        // The range test comes before the cast, because converting a double that int cannot hold
        // is undefined.
        if (height.isDouble() && height.toDouble() == std::floor(height.toDouble()) && height.toDouble() < 1e9)
            resolution = std::max(resolution, int(height.toDouble()));
    }
    const auto bytes = truncatedSize(sum);
    if (!bytes)
        return std::nullopt;
    // The sum is the size of the source streams, so it stays exact only for the "M4A" preset;
    // other audio presets are marked approximate even when each size was exact.
    if (!approximate && codec)
        approximate = preset != QLatin1String("M4A");
    return VideoFormatEstimate{*bytes, approximate, resolution};
}
