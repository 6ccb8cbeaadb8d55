/*
 * Answers whether a probed link offers a quality preset, and what to offer when it does not.
 * formatSupport is the centre: it reads the top-level formats, attaches the size estimate, then
 * takes an audio path or a video path. supportedPresets filters a list through it. The remaining
 * functions cut a probe down to one entry, find its tallest video, or guess a size from duration
 * alone. Missing data is kept apart from a clear no throughout, by way of empty optionals.
 */
#include "FormatSupport.h"

#include "QualityPresets.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// Stands for a target without a height limit; formatMatchesPreset then skips the height test.
constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();

std::optional<QJsonObject> parseObject(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// An integer member within a sane range (heights never reach a billion).
std::optional<qint64> integerMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 1080.0 passes and 1080.5 does not. The bound also keeps the later narrowing to int within
    // range.
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 1e9)
        return std::nullopt;
    return qint64(number);
}

// Only an explicit "none" codec rules a format out; one with no "vcodec" still counts as video if
// it has a height of at least 1.
std::optional<int> videoHeight(const QJsonObject &format)
{
    const QJsonValue vcodec = format.value(QLatin1String("vcodec"));
    if (vcodec.isString() && vcodec.toString() == QLatin1String("none"))
        return std::nullopt;
    const auto height = integerMember(format, "height");
    if (!height || *height < 1)
        return std::nullopt;
    return int(*height);
}

QString textOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

} // namespace

bool formatMatchesPreset(const QJsonObject &format, qint64 target, const QString &preset)
{
    if (target != Unlimited) {
        // The height must be equal, not merely enough: a target of 1080 refuses both 720 and 1440,
        // and a format without a height.
        const auto height = integerMember(format, "height");
        if (!height || *height != target)
            return false;
    }
    if (preset.contains(QLatin1String("60fps"))) {
        const QJsonValue fps = format.value(QLatin1String("fps"));
        // 50 and 59.94 both count as 60fps. A missing rate fails.
        if (!fps.isDouble() || !(fps.toDouble() >= 50))
            return false;
    }
    if (preset.contains(QLatin1String("HDR"))) {
        // A format that does not state its range is taken as SDR, so it never satisfies an HDR
        // preset.
        const QString range = textOr(format, "dynamic_range", QStringLiteral("SDR"));
        if (range == QLatin1String("SDR") || range == QLatin1String("unknown"))
            return false;
    }
    return true;
}

// Only top-level formats are read here, so a playlist probe that keeps them inside its entries
// gives an empty answer. formatSampleJSON turns such a probe into one this function can read.
VideoFormatSupport formatSupport(const QString &preset, const std::optional<QByteArray> &probeJson)
{
    if (!probeJson)
        return {};
    const auto object = parseObject(*probeJson);
    if (!object)
        return {};
    const QList<QJsonObject> formats = probeFormatObjects(*object);
    if (formats.isEmpty())
        return {};

    VideoFormatSupport support;
    // Set before the verdict, so the estimate is also returned when support stays unknown or a
    // video preset has no match.
    support.estimate = estimateFormatSize(*probeJson, preset);
    if (const auto codec = audioCodec(preset)) {
        const bool convertible = codec->format != QLatin1String("m4a") && codec->format != QLatin1String("opus");
        bool anyAudio = false;
        bool anyUnknown = false;
        for (const QJsonObject &format : formats) {
            const QJsonValue acodec = format.value(QLatin1String("acodec"));
            // Audio has three outcomes. One format with a named codec is enough for yes; failing
            // that, one format that does not tell its codec leaves the answer open; only when each
            // says "none" is it no.
            anyUnknown = anyUnknown || !acodec.isString();
            anyAudio = anyAudio || (acodec.isString() && acodec.toString() != QLatin1String("none"));
        }
        if (anyAudio) {
            support.supported = true;
            support.converted = convertible;
        } else if (anyUnknown) {
            support.supported = std::nullopt;
        } else {
            support.supported = false;
            // The estimate has to go, because it may come from the duration alone or from a format
            // without sound.
            support.estimate.reset();
            support.converted = convertible;
        }
        return support;
    }

    const qint64 target = targetHeight(preset);
    QList<int> heights;
    bool matches = false;
    for (const QJsonObject &format : formats) {
        if (const auto height = videoHeight(format)) {
            heights.append(*height);
            // One format must meet height, frame rate and range together; a 1080 format at 30 fps
            // and a 720 one at 60 do not add up to a match for 1080p 60fps.
            matches = matches || formatMatchesPreset(format, target, preset);
        }
    }
    // Without any usable height the probe cannot tell, so support stays none instead of becoming
    // false.
    if (heights.isEmpty())
        return support;
    support.supported = matches;
    if (!matches) {
        std::optional<int> below;
        int tallest = 0;
        for (const int height : heights) {
            tallest = std::max(tallest, height);
            // The nearest height not above the target wins: with 480, 720 and 1440, a target of
            // 1080 falls back to 720. If all are taller, the tallest is used. The target itself
            // can be the fallback, when a format has the height but not the frame rate or range.
            if (height <= target && (!below || height > *below))
                below = height;
        }
        support.fallbackHeight = below ? *below : tallest;
    }
    return support;
}

std::optional<QByteArray> formatSampleJSON(const QByteArray &probeJson)
{
    auto object = parseObject(probeJson);
    if (!object)
        return std::nullopt;
    const QJsonArray entries = object->value(QLatin1String("entries")).toArray();
    // Takes the first entry that is an object, whether or not it lists formats; the check after
    // the loop then decides. A probe without entries stays as it is.
    for (const QJsonValue &entry : entries) {
        if (entry.isObject()) {
            object = entry.toObject();
            break;
        }
    }
    if (object->value(QLatin1String("formats")).toArray().isEmpty())
        return std::nullopt;
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

std::optional<int> tallestVideoHeight(const QByteArray &probeJson)
{
    const auto object = parseObject(probeJson);
    if (!object)
        return std::nullopt;
    std::optional<int> tallest;
    for (const QJsonObject &format : probeFormatObjects(*object))
        if (const auto height = videoHeight(format); height && (!tallest || *height > *tallest))
            tallest = height;
    return tallest;
}

QStringList supportedPresets(const QStringList &presets, const std::optional<QByteArray> &probeJson)
{
    if (!probeJson)
        return presets;
    QStringList supported;
    // Comparing with true also drops presets whose support is unknown, since an empty optional
    // equals neither true nor false.
    for (const QString &preset : presets)
        if (formatSupport(preset, probeJson).supported == true)
            supported.append(preset);
    return supported;
}

std::optional<VideoFormatEstimate> quickEstimateBytes(double duration, const QString &preset)
{
    // Bits per second, keyed by the exact preset name; another spelling finds nothing.
    static const QHash<QString, double> rates = {
        {QStringLiteral("Very Low MP4"), 500000},       {QStringLiteral("Very Low (240p MP4)"), 500000},
        {QStringLiteral("360p MP4"), 800000},           {QStringLiteral("480p MP4"), 1200000},
        {QStringLiteral("720p MP4"), 2800000},          {QStringLiteral("720p 60fps MP4"), 4200000},
        {QStringLiteral("1080p MP4"), 5200000},         {QStringLiteral("1080p 60fps MP4"), 7800000},
        {QStringLiteral("2K MP4"), 9500000},            {QStringLiteral("2K 60fps (MP4)"), 14000000},
        {QStringLiteral("4K MP4"), 18000000},           {QStringLiteral("4K 60fps HDR (MP4)"), 27000000},
        {QStringLiteral("8K Ultra HD (MP4/WebM)"), 45000000},
        {QStringLiteral("MP3 Audio"), 320000},          {QStringLiteral("MP3 320 kbps"), 320000},
        {QStringLiteral("MP3 192 kbps"), 192000},       {QStringLiteral("MP3 128 kbps"), 128000},
        {QStringLiteral("M4A"), 192000},                {QStringLiteral("M4A (AAC)"), 192000},
        {QStringLiteral("OPUS (Best Efficiency)"), 128000},
        {QStringLiteral("FLAC (Lossless)"), 900000},    {QStringLiteral("WAV (Uncompressed)"), 1536000},
    };
    if (!std::isfinite(duration) || duration <= 0)
        return std::nullopt;
    const auto rate = rates.constFind(preset);
    if (rate == rates.constEnd())
        return std::nullopt;
    // Eight bits to the byte: 60 s of "720p MP4" is 60 * 2800000 / 8 = 21000000 bytes.
    const double bytes = duration * *rate * 0.125;
    // From 2^63 on the cast to qint64 would be undefined.
    if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0)
        return std::nullopt;
    return VideoFormatEstimate{qint64(bytes), true, 0};
}
