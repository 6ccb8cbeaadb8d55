/*
 * Picks the format records a preset would download, by sorting them into audio and video lists and
 * trying combinations from most to least wanted. Audio presets leave early through chooseAudio;
 * video presets go through their special cases first and then a general mp4-first ladder. The
 * input runs from worst to best, so searches start at the back and the first hit is the best one.
 * Helpers hand around pointers into these lists, and records are copied only into the result.
 */
#include "LocalFormatChoice.h"

#include "QualityPresets.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

using Record = QJsonObject;
using Records = QList<QJsonObject>;

std::optional<QString> text(const Record &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// An empty optional equals no string, so a missing or non-text member is false here whatever is
// expected.
bool textIs(const Record &record, const char *key, const char *expected)
{
    return text(record, key) == QLatin1String(expected);
}

std::optional<qint64> integer(const Record &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer holds every whole number. NaN fails the first comparison, as
    // it is unequal to itself.
    if (number != std::floor(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// An absent "acodec" reads as "none" here (no audio).
bool hasAudioAbsentIsNone(const Record &r) { return text(r, "acodec").value_or(QStringLiteral("none")) != QLatin1String("none"); }
// An absent "acodec" reads as having audio here.
bool hasAudioAbsentIsAudio(const Record &r) { return !textIs(r, "acodec", "none"); }
// Needs an explicit "none"; a format that leaves out "acodec" is not taken as silent.
bool isVideoOnly(const Record &r) { return textIs(r, "acodec", "none"); }

// The result points into the given list, so that list must outlive it and stay unchanged; null
// when nothing fits.
const Record *lastWhere(const Records &list, const std::function<bool(const Record &)> &condition)
{
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (condition(*it))
            return &*it;
    return nullptr;
}

Records filtered(const Records &list, const std::function<bool(const Record &)> &condition)
{
    Records result;
    for (const Record &r : list)
        if (condition(r))
            result.append(r);
    return result;
}

Records one(const Record *record) { return record ? Records{*record} : Records{}; }

// For "m4a" the preferred record is used, for "opus" the last opus stream, and otherwise the last
// audio stream, which also serves when no opus exists. With no audio-only stream at all, the last
// format of the whole list is taken, as its sound can be extracted. Only an empty list gives
// nothing.
Records chooseAudio(const Records &formats, const Records &audio, const Record *preferred, const QString &codec)
{
    const Record *choice = nullptr;
    if (codec == QLatin1String("m4a"))
        choice = preferred;
    else if (codec == QLatin1String("opus"))
        choice = lastWhere(audio, [](const Record &r) { return textIs(r, "acodec", "opus"); });
    if (!choice && codec != QLatin1String("m4a"))
        choice = audio.isEmpty() ? nullptr : &audio.last();
    if (!choice && !formats.isEmpty())
        choice = &formats.last();
    return one(choice);
}

Records choose8K(const Records &video, const Records &audio)
{
    const Records tall = filtered(video, [](const Record &r) { return integer(r, "height").value_or(0) >= 4320; });
    // Height goes before container: mp4 and webm are both tried at 4320 and up before either is
    // tried at lower heights.
    const std::pair<const char *, const Records *> passes[] = {
        {"mp4", &tall}, {"webm", &tall}, {"mp4", &video}, {"webm", &video}};
    for (const auto &pass : passes) {
        const char *ext = pass.first;
        const Record *v = lastWhere(*pass.second, [&](const Record &r) { return textIs(r, "ext", ext) && isVideoOnly(r); });
        const char *audioExt = QLatin1String(ext) == QLatin1String("mp4") ? "m4a" : "webm";
        const Record *a = lastWhere(audio, [&](const Record &r) { return textIs(r, "ext", audioExt); });
        // A pass counts only with both halves. A tall mp4 video without any m4a audio is passed
        // over, and webm gets its turn.
        if (v && a)
            return {*v, *a};
    }
    // Reached when no pair fits: a single file with sound, mp4 before webm, at whatever height is
    // last.
    for (const char *ext : {"mp4", "webm"}) {
        if (const Record *m = lastWhere(video, [&](const Record &r) { return textIs(r, "ext", ext) && hasAudioAbsentIsAudio(r); }))
            return {*m};
    }
    return {};
}

} // namespace

QList<QJsonObject> chooseFormats(const QList<QJsonObject> &formats, const QString &preset)
{
    // Absent codecs read as "none" on both sides, so a record that names neither is not audio. The
    // video list below needs a named "vcodec", which keeps such records out of both.
    const Records audio = filtered(formats, [](const Record &r) {
        return text(r, "vcodec").value_or(QStringLiteral("none")) == QLatin1String("none") && hasAudioAbsentIsNone(r);
    });
    // The last m4a stream, even if a better one in another container follows it; without m4a, the
    // last audio stream. Later steps therefore ask separately whether it really is m4a.
    const Record *preferred = lastWhere(audio, [](const Record &r) { return textIs(r, "ext", "m4a"); });
    if (!preferred && !audio.isEmpty())
        preferred = &audio.last();
    const bool preferredIsM4a = preferred && textIs(*preferred, "ext", "m4a");

    if (const auto codec = audioCodec(preset))
        return chooseAudio(formats, audio, preferred, codec->format);

    const qint64 cap = targetHeight(preset);
    const Records video = filtered(formats, [cap](const Record &r) {
        const auto vcodec = text(r, "vcodec");
        // An unknown height counts as 0 and so does not exceed the cap.
        return vcodec && *vcodec != QLatin1String("none") && integer(r, "height").value_or(0) <= cap;
    });

    if (preset == QLatin1String("Best Original Quality (MKV/WebM)")) {
        const Record *v = lastWhere(video, isVideoOnly);
        if (v && !audio.isEmpty())
            return {*v, audio.last()};
        // Without a pair the last video is taken alone, with or without sound.
        return video.isEmpty() ? Records{} : Records{video.last()};
    }
    if (preset.contains(QLatin1String("60fps"))) {
        const bool hdr = preset.contains(QLatin1String("HDR"));
        // A missing range reads as empty text and fails the HDR test. If no smooth mp4 can be
        // used, control falls through to the general steps, which ignore frame rate and range.
        const Records smooth = filtered(video, [hdr](const Record &r) {
            const QJsonValue fps = r.value(QLatin1String("fps"));
            return fps.isDouble() && fps.toDouble() >= 50.0 && textIs(r, "ext", "mp4")
                && (!hdr || text(r, "dynamic_range").value_or(QString()).startsWith(QLatin1String("HDR")));
        });
        const Record *w = lastWhere(smooth, isVideoOnly);
        if (w && preferredIsM4a)
            return {*w, *preferred};
        if (const Record *m = lastWhere(smooth, hasAudioAbsentIsAudio))
            return {*m};
    }
    if (preset == QLatin1String("8K Ultra HD (MP4/WebM)"))
        return choose8K(video, audio);

    // The general ladder: mp4 video with m4a audio, then one mp4 with sound, then any silent video
    // with the preferred audio, then the last video of any kind.
    const Record *v = lastWhere(video, [](const Record &r) { return textIs(r, "ext", "mp4") && isVideoOnly(r); });
    if (v && preferredIsM4a)
        return {*v, *preferred};
    // Here the sound must be named, unlike in the 60fps and 8K steps, where a missing "acodec"
    // passes.
    if (const Record *m = lastWhere(video, [](const Record &r) { return textIs(r, "ext", "mp4") && hasAudioAbsentIsNone(r); }))
        return {*m};
    const Record *v2 = lastWhere(video, isVideoOnly);
    if (v2 && preferred)
        return {*v2, *preferred};
    return video.isEmpty() ? Records{} : Records{video.last()};
}
