/*
 * Translates a preset's name into yt-dlp arguments. formatArguments asks audioCodec first, so
 * audio presets branch off before a height matters; video presets go on through targetHeight and
 * formatSelector. Presets are matched by exact text, so a name has to be spelled the same in the
 * lists, the codec chain and the height table. A name found in none of them is not rejected but
 * handled as a video preset capped at 2160.
 */
#include "QualityPresets.h"

#include <limits>

namespace {

// Named constants because these two presets are also compared against in formatSelector and
// formatArguments, where they take their own branches.
const QString kBestOriginal = QStringLiteral("Best Original Quality (MKV/WebM)");
const QString k8K = QStringLiteral("8K Ultra HD (MP4/WebM)");

} // namespace

const QStringList &videoFormats()
{
    static const QStringList list = {
        k8K,
        QStringLiteral("4K 60fps HDR (MP4)"),
        QStringLiteral("4K MP4"),
        QStringLiteral("2K 60fps (MP4)"),
        QStringLiteral("2K MP4"),
        QStringLiteral("1080p 60fps MP4"),
        QStringLiteral("1080p MP4"),
        QStringLiteral("720p 60fps MP4"),
        QStringLiteral("720p MP4"),
        QStringLiteral("480p MP4"),
        QStringLiteral("360p MP4"),
        QStringLiteral("Very Low MP4"),
        kBestOriginal,
    };
    return list;
}

const QStringList &audioFormats()
{
    static const QStringList list = {
        QStringLiteral("FLAC (Lossless)"),
        QStringLiteral("WAV (Uncompressed)"),
        QStringLiteral("MP3 Audio"),
        QStringLiteral("MP3 192 kbps"),
        QStringLiteral("MP3 128 kbps"),
        QStringLiteral("M4A"),
        QStringLiteral("OPUS (Best Efficiency)"),
    };
    return list;
}

// An empty result is how the callers recognise a video preset. "MP3 320 kbps" and "M4A (AAC)" are
// accepted here although audioFormats does not list them, so a stored job with either name still
// resolves.
std::optional<AudioCodec> audioCodec(const QString &preset)
{
    if (preset == QLatin1String("FLAC (Lossless)"))
        return AudioCodec{QStringLiteral("flac"), std::nullopt};
    if (preset == QLatin1String("WAV (Uncompressed)"))
        return AudioCodec{QStringLiteral("wav"), std::nullopt};
    if (preset == QLatin1String("MP3 Audio") || preset == QLatin1String("MP3 320 kbps"))
        return AudioCodec{QStringLiteral("mp3"), 320};
    if (preset == QLatin1String("MP3 192 kbps"))
        return AudioCodec{QStringLiteral("mp3"), 192};
    if (preset == QLatin1String("MP3 128 kbps"))
        return AudioCodec{QStringLiteral("mp3"), 128};
    if (preset == QLatin1String("M4A") || preset == QLatin1String("M4A (AAC)"))
        return AudioCodec{QStringLiteral("m4a"), std::nullopt};
    if (preset == QLatin1String("OPUS (Best Efficiency)"))
        return AudioCodec{QStringLiteral("opus"), std::nullopt};
    return std::nullopt;
}

qint64 targetHeight(const QString &preset)
{
    static const QList<std::pair<QString, qint64>> caps = {
        {k8K, 4320},
        {QStringLiteral("4K 60fps HDR (MP4)"), 2160},
        {QStringLiteral("4K MP4"), 2160},
        {QStringLiteral("2K 60fps (MP4)"), 1440},
        {QStringLiteral("2K MP4"), 1440},
        {QStringLiteral("1080p 60fps MP4"), 1080},
        {QStringLiteral("1080p MP4"), 1080},
        {QStringLiteral("720p 60fps MP4"), 720},
        {QStringLiteral("720p MP4"), 720},
        {QStringLiteral("480p MP4"), 480},
        {QStringLiteral("360p MP4"), 360},
        {QStringLiteral("Very Low MP4"), 240},
        {kBestOriginal, std::numeric_limits<qint64>::max()},
    };
    for (const auto &[name, cap] : caps) {
        if (name == preset)
            return cap;
    }
    return 2160;
}

// yt-dlp tries the alternatives between slashes from left to right and takes the first that
// matches, so each selector runs from strictest to loosest. Reordering the parts changes which
// file is downloaded.
QString formatSelector(const QString &preset)
{
    if (const auto codec = audioCodec(preset)) {
        // A stream already in the wanted format comes first, then any audio stream, then a
        // combined file from which "-x" can take the audio.
        if (codec->format == QLatin1String("m4a"))
            return QStringLiteral("ba[ext=m4a]/ba/b");
        if (codec->format == QLatin1String("opus"))
            return QStringLiteral("ba[acodec=opus]/ba/b");
        return QStringLiteral("ba/b");
    }
    if (preset == kBestOriginal)
        return QStringLiteral("bv+ba/b");

    const qint64 cap = targetHeight(preset);
    const QString h = QStringLiteral("[height<=%1]").arg(cap);
    // The generic extractor gives plain media, <video> pages and feed enclosures no height, and no
    // capped filter above matches them. This last resort can only pick a format whose height is
    // unknown ("<=?"), so a format known to be too tall is still never taken.
    const QString unknownHeight = QStringLiteral("/bv[height<=?%1]+ba/b[height<=?%1]").arg(cap);
    // Together with the cap, "height>=4320" means exactly 4320. Both exact alternatives stand
    // before the capped ones, so a 4320 WebM is chosen over a 2160 MP4. Each video is paired with
    // audio of its own container family.
    if (preset == k8K) {
        return QStringLiteral("bv[ext=mp4]") + h + QStringLiteral("[height>=4320]+ba[ext=m4a]/")
            + QStringLiteral("bv[ext=webm]") + h + QStringLiteral("[height>=4320]+ba[ext=webm]/")
            + QStringLiteral("bv[ext=mp4]") + h + QStringLiteral("+ba[ext=m4a]/")
            + QStringLiteral("bv[ext=webm]") + h + QStringLiteral("+ba[ext=webm]/b[ext=mp4]") + h
            + QStringLiteral("/b[ext=webm]") + h + unknownHeight;
    }

    // For "720p MP4" the order is MP4 video with M4A audio, a combined MP4, any video and audio
    // pair, any combined file, each at most 720 high, and then the formats of unknown height.
    const QString base = QStringLiteral("bv[ext=mp4]") + h + QStringLiteral("+ba[ext=m4a]/b[ext=mp4]") + h
        + QStringLiteral("/bv") + h + QStringLiteral("+ba/b") + h + unknownHeight;
    if (!preset.contains(QLatin1String("60fps")))
        return base;
    // 50 rather than 60 also admits 50 fps video. "^=" means "starts with", so variants such as
    // HDR10 match too.
    QString f = QStringLiteral("[fps>=50]");
    if (preset.contains(QLatin1String("HDR")))
        f += QStringLiteral("[dynamic_range^=HDR]");
    // The frame rate and HDR are preferences: when nothing meets them, `base` follows with the
    // same height cap.
    return QStringLiteral("bv[ext=mp4]") + h + f + QStringLiteral("+ba[ext=m4a]/b[ext=mp4]") + h + f
        + QStringLiteral("/") + base;
}

QStringList formatArguments(const QString &preset, bool ffmpegAvailable)
{
    if (const auto codec = audioCodec(preset)) {
        QStringList arguments = {QStringLiteral("-f"), formatSelector(preset), QStringLiteral("-x"),
                                 QStringLiteral("--audio-format"), codec->format};
        // 192 becomes "192K".
        if (codec->quality)
            arguments << QStringLiteral("--audio-quality") << QStringLiteral("%1K").arg(*codec->quality);
        // ffmpeg's built-in "opus" encoder is marked experimental and refuses to run without
        // "-strict experimental". The prefix limits these output options to the audio extraction
        // step.
        if (codec->format == QLatin1String("opus"))
            arguments << QStringLiteral("--postprocessor-args")
                      << QStringLiteral("ExtractAudio+ffmpeg_o:-c:a opus -strict experimental");
        return arguments;
    }
    const qint64 cap = targetHeight(preset);
    // Joining separate video and audio streams needs ffmpeg, so only this branch uses the selector
    // with "+" pairs. The slash in "mkv/webm" lists containers in order of preference.
    if (ffmpegAvailable) {
        QString container = QStringLiteral("mp4");
        if (preset == k8K)
            container = QStringLiteral("mp4/webm");
        else if (preset == kBestOriginal)
            container = QStringLiteral("mkv/webm");
        return {QStringLiteral("-S"), QStringLiteral("res,br"), QStringLiteral("-f"), formatSelector(preset),
                QStringLiteral("--merge-output-format"), container};
    }
    // Without ffmpeg only a file that already holds both streams will do. The unlimited cap is a
    // marker, so it is left out of the filter.
    if (cap == std::numeric_limits<qint64>::max())
        return {QStringLiteral("-f"), QStringLiteral("best")};
    // "1080p MP4" gives "best[height<=1080]/best". The final "best" has no cap, so a taller file
    // is taken when nothing fits.
    return {QStringLiteral("-f"), QStringLiteral("best[height<=%1]/best").arg(cap)};
}
