/*
 * Runs ffprobe and ffmpeg as child processes to learn a medium's duration, take one small picture
 * from it, or find the right extension for a file. Each public call locates its tool, builds
 * arguments that limit protocols and containers, and goes through runTool, which enforces the time
 * limit and cancellation. Only complete output of a successful run is interpreted. Every failure,
 * from a missing tool to unreadable JSON, comes back as none, so callers cannot tell the causes
 * apart.
 */
#include "MediaProbe.h"

#include "ChildProcess.h"
#include "EngineTools.h"
#include "RunningWork.h"
#include "VideoDownloadCancellation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>

namespace {

// "file" is left out, so the tool refuses to open a local path given as a link.
const QString LinkProtocols = QStringLiteral("http,https,tcp,tls");
const QString LinkFormats = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2,matroska,webm");
// Built from LinkFormats, which must stay defined above it. Downloaded files may also be plain
// audio.
const QString FileFormats = LinkFormats + QStringLiteral(",mp3,flac,wav,ogg,aac");
// Without data for this long a network read fails (microseconds, as ffmpeg takes it).
const QString ReadTimeout = QStringLiteral("8000000");
// Output past this many bytes is still taken from the pipe but dropped, so memory stays bounded.
constexpr qsizetype OutputCap = 1024 * 1024;

QStringList linkInputArguments(const QString &link)
{
    // ffmpeg applies options to the input that follows them, so the limits must stand before "-i".
    return {"-protocol_whitelist", LinkProtocols, "-format_whitelist", LinkFormats, "-rw_timeout", ReadTimeout,
            "-i", link};
}

struct ToolOutput {
    ChildExit exit;
    QByteArray output;
};

// Runs the tool to its end, or kills its group when the handle is cancelled or the limit passes.
std::optional<ToolOutput> runTool(const QString &program, const QStringList &arguments,
                                  const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                                  std::chrono::milliseconds limit)
{
    // A handle cancelled beforehand starts no process at all.
    if (cancellation && cancellation->isCancelled())
        return std::nullopt;
    // Without a handle of the caller's the tool still gets one, so that the end of the program stops it.
    const auto handle = cancellation ? cancellation : std::make_shared<VideoDownloadCancellation>();
    const RunningWork::Registration registration = RunningWork::shared().add(handle);
    const auto process = ChildProcess::start({program, arguments, {}, true});
    if (!process)
        return std::nullopt;
    handle->attachProcess(process);
    // The steady clock keeps the limit right when the system time is changed during the run.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    ToolOutput result;
    bool killed = false;
    const DrainEnd end = drainOutput(
        *process,
        [&] {
            // Remembers why draining stopped: only a passed deadline sets this, so a normal end of
            // output is not mistaken for a timeout.
            killed = std::chrono::steady_clock::now() >= deadline;
            return killed;
        },
        [&](const QByteArray &chunk) {
            if (result.output.size() < OutputCap)
                result.output += chunk.left(OutputCap - result.output.size());
        });
    // Must come before waitForExit, which would otherwise wait for a tool that is still running.
    if (killed)
        process->signalGroup(SIGKILL);
    // After a failed read the output may be cut short, so the run is discarded like a killed one.
    killed = killed || end == DrainEnd::ReadFailed;
    result.exit = process->waitForExit();
    // Cancellation is checked again after the exit, because it may have arrived at any point of
    // the run and left partial output.
    if (killed || handle->isCancelled())
        return std::nullopt;
    return result;
}

std::optional<QJsonObject> jsonAfterNoise(const QByteArray &output)
{
    // Skips whatever the tool printed before the first brace. Text after the closing brace still
    // makes the parse fail.
    const qsizetype start = output.indexOf('{');
    if (start < 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(output.mid(start));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QString> locateFFprobe()
{
    const std::optional<QString> ffmpeg = locateFFmpeg();
    if (!ffmpeg)
        return std::nullopt;
    // Looks only beside the ffmpeg in use; an ffmpeg without an executable ffprobe in its folder
    // gives none.
    const QFileInfo probe(QFileInfo(*ffmpeg).absolutePath() + QStringLiteral("/ffprobe"));
    if (!probe.isFile() || !probe.isExecutable())
        return std::nullopt;
    return probe.absoluteFilePath();
}

std::optional<double> probeMediaDuration(const QString &link,
                                         const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                                         std::chrono::milliseconds limit)
{
    const std::optional<QString> ffprobe = locateFFprobe();
    if (!ffprobe)
        return std::nullopt;
    QStringList arguments = {"-v", "quiet"};
    arguments += linkInputArguments(link);
    arguments += {"-show_entries", "format=duration", "-of", "json"};
    const auto run = runTool(*ffprobe, arguments, cancellation, limit);
    if (!run || !run->exit.succeeded())
        return std::nullopt;
    const auto object = jsonAfterNoise(run->output);
    if (!object)
        return std::nullopt;
    bool ok = false;
    // ffprobe writes the duration as a JSON string, hence the detour through text. A missing one
    // becomes empty text, which fails the conversion and gives none.
    const double seconds =
        object->value(QLatin1String("format")).toObject().value(QLatin1String("duration")).toString().toDouble(&ok);
    // Text such as "inf" or "nan" converts without error and is refused here. Zero and negative
    // values are passed on.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

std::optional<QByteArray> extractMediaFrame(const QString &link,
                                            const std::shared_ptr<VideoDownloadCancellation> &cancellation,
                                            std::chrono::milliseconds limit)
{
    const std::optional<QString> ffmpeg = locateFFmpeg();
    if (!ffmpeg)
        return std::nullopt;
    // The folder and the picture vanish when this object goes out of scope, so the bytes are read
    // before returning.
    QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    const QString frame = folder.filePath(QStringLiteral("frame.png"));
    QStringList arguments = {"-nostdin", "-v", "error"};
    arguments += linkInputArguments(link);
    // Fits the picture inside 240 by 135 and keeps its shape: 1920x1080 becomes 240x135, and
    // 640x480 becomes 180x135.
    arguments += {"-frames:v", "1", "-vf", "scale=w=240:h=135:force_original_aspect_ratio=decrease",
                  "-f", "image2", "-c:v", "png", "-y", frame};
    const auto run = runTool(*ffmpeg, arguments, cancellation, limit);
    if (!run || !run->exit.succeeded())
        return std::nullopt;
    QFile file(frame);
    // The size is checked before reading, so an oversized picture never gets into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The container name narrows the choice, and the streams settle it where one container has several
// extensions. None when there is no real audio or video stream or the container is not handled
// here.
std::optional<QString> mediaExtensionFromProbe(const QByteArray &ffprobeJson)
{
    const auto object = jsonAfterNoise(ffprobeJson);
    if (!object)
        return std::nullopt;
    const QJsonObject format = object->value(QLatin1String("format")).toObject();
    // ffprobe gives one name list for a whole family, such as "mov,mp4,m4a,3gp,3g2,mj2", so the
    // name alone cannot tell mov from mp4. The major brand does: QuickTime's is "qt" padded with
    // spaces, which trimming removes.
    const QStringList names = format.value(QLatin1String("format_name")).toString().split(u',');
    const QString brand = format.value(QLatin1String("tags")).toObject().value(QLatin1String("major_brand"))
                              .toString().trimmed().toLower();
    bool hasVideo = false;
    bool hasAudio = false;
    // Both flags start true and a single unfitting stream clears them. With no counted stream they
    // would stay true, but the check after the loop returns first.
    bool webCodecs = true;
    bool opusOnly = true;
    for (const QJsonValue &value : object->value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        const QString codec = stream.value(QLatin1String("codec_name")).toString();
        // Subtitle and data streams are skipped, so they cannot turn a webm into an mkv.
        if (type != QLatin1String("video") && type != QLatin1String("audio"))
            continue;
        // Cover art is a video stream of one picture; it does not make a file a video.
        if (stream.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1)
            continue;
        (type == QLatin1String("video") ? hasVideo : hasAudio) = true;
        static const QStringList web = {"vp8", "vp9", "av1", "opus", "vorbis"};
        webCodecs = webCodecs && web.contains(codec);
        opusOnly = opusOnly && codec == QLatin1String("opus");
    }
    if (!hasVideo && !hasAudio)
        return std::nullopt;
    if (names.contains(QStringLiteral("mp4")) || names.contains(QStringLiteral("mov"))) {
        if (brand == QLatin1String("qt"))
            return QStringLiteral("mov");
        // An mp4 whose only picture is cover art has no counted video and becomes "m4a".
        return hasVideo ? QStringLiteral("mp4") : QStringLiteral("m4a");
    }
    // VP9 with Opus gives "webm"; H.264 in the same container gives "mkv".
    if (names.contains(QStringLiteral("matroska")) || names.contains(QStringLiteral("webm")))
        return webCodecs ? QStringLiteral("webm") : QStringLiteral("mkv");
    // Ogg with nothing but Opus audio gets its own extension; Vorbis audio or any video stays
    // "ogg".
    if (names.contains(QStringLiteral("ogg")))
        return !hasVideo && opusOnly ? QStringLiteral("opus") : QStringLiteral("ogg");
    for (const char *plain : {"mp3", "flac", "wav", "aac"})
        if (names.contains(QLatin1String(plain)))
            return QString::fromLatin1(plain);
    return std::nullopt;
}

std::optional<QString> identifyMediaExtension(const QString &path, std::chrono::milliseconds limit)
{
    const std::optional<QString> ffprobe = locateFFprobe();
    if (!ffprobe)
        return std::nullopt;
    // The "file:" prefix keeps a name with a colon in it from being read as a protocol, and only
    // that protocol is allowed.
    const QStringList arguments = {"-v", "quiet", "-protocol_whitelist", "file", "-format_whitelist", FileFormats,
                                   "-show_entries",
                                   "format=format_name:format_tags=major_brand:stream=codec_type,codec_name:"
                                   "stream_disposition=attached_pic",
                                   "-of", "json", "-i", QStringLiteral("file:") + QDir::cleanPath(path)};
    // No caller's handle is passed, so the run ends by itself, at the limit, or with the program.
    const auto run = runTool(*ffprobe, arguments, nullptr, limit);
    if (!run || !run->exit.succeeded())
        return std::nullopt;
    return mediaExtensionFromProbe(run->output);
}
