/*
 * Builds the argument list for one yt-dlp run and prepares the details file such a run can load in
 * place of a URL. downloadArguments() puts the request's session arguments first, then fixed
 * network settings, output naming, playlist, reporting and format options, and ends with the
 * source. Options that not every yt-dlp has are chosen through the capabilities, those that need
 * ffmpeg by whether its path is set. writeSanitizedInfoFile() returns a path that can serve as
 * infoFile.
 */
#include "DownloadCommandLine.h"

#include "AppPaths.h"
#include "QualityPresets.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <limits>

namespace {

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The player-client retry asks for any stream under the preset's height cap.
QString playerClientSelector(const QString &preset, bool ffmpegAvailable)
{
    const qint64 cap = targetHeight(preset);
    const QString height = cap == std::numeric_limits<qint64>::max()
        ? QString()
        : QStringLiteral("[height<=%1]").arg(cap);
    // With a cap of 1080 and ffmpeg this gives “bv*[height<=1080]+ba/b[height<=1080]/b”; without
    // ffmpeg, which merging separate streams needs, it gives “b[height<=1080]/b”. The final “/b”
    // accepts any height when nothing fits the cap.
    return ffmpegAvailable ? QStringLiteral("bv*%1+ba/b%1/b").arg(height) : QStringLiteral("b%1/b").arg(height);
}

} // namespace

QString downloadOutputTemplate(const std::optional<VideoClipRange> &clip)
{
    if (!clip)
        return QStringLiteral("%(title)s_%(id)s.%(ext)s");
    // The range goes into the name so that clips of one video with different labels do not
    // collide; the title is cut to 140 bytes to leave room for it.
    return QStringLiteral("%(title).140B [%(id)s] ") + clipLabel(clip->start, clip->end) + QStringLiteral(".%(ext)s");
}

QString newTransferFolderName()
{
    return QStringLiteral(".tavrin-transfer-") + upperUuid();
}

QStringList downloadArguments(const DownloadRequest &request, const QString &transferFolder,
                              const EngineCapabilities &capabilities, const std::optional<QString> &infoFile)
{
    // yt-dlp reads "%" in the -o value as the start of a field; the folder part must stay literal.
    QString folder = transferFolder;
    folder.replace(u'%', QStringLiteral("%%"));
    const QString output = folder + u'/' + downloadOutputTemplate(request.clip);

    QStringList args = request.sessionArguments;
    // In yt-dlp --print turns on quiet mode, and without a stage such as after_move or before_dl
    // it would only simulate, so the stage prefix must stay.
    args << "--ignore-config" << "--socket-timeout" << "20" << "--retries" << "10" << "--fragment-retries" << "10"
         << "--retry-sleep" << "fragment:exp=1:8" << "--retry-sleep" << "http:exp=1:8"
         << "--abort-on-unavailable-fragments" << "--extractor-retries" << "3" << "--no-check-formats"
         << "--print" << "after_move:ZELTRA_FILE:%(filepath)s" << "-o" << output;

    if (request.clip)
        args += clipArguments(request.clip->start, request.clip->end);
    else
        args << "--restrict-filenames";

    if (request.playlistItems || request.includesPlaylist) {
        args << "--yes-playlist";
        if (capabilities.noQuiet)
            args << "--no-quiet";
        else // the line newer versions print on their own with --no-quiet
            args << "--print" << "before_dl:[download] Downloading item %(playlist_autonumber)s of %(n_entries)s";
        args << "--ignore-errors" << "--print"
             << "before_dl:ZELTRA_ITEM:%(.{playlist_index,title,thumbnail,duration,webpage_url})j";
    }
    // An empty selection adds no --playlist-items; {1, 3, 7} becomes “1,3,7”.
    if (request.playlistItems && !request.playlistItems->isEmpty()) {
        QStringList positions;
        for (int item : *request.playlistItems)
            positions << QString::number(item);
        args << "--playlist-items" << positions.join(u',');
    } else {
        args << (request.includesPlaylist ? "--yes-playlist" : "--no-playlist");
    }

    // --progress keeps progress visible in the quiet mode that --print brings, and --newline puts
    // each update on its own line instead of redrawing one.
    args << "--newline" << "--progress";
    if (capabilities.progressDelta)
        args << "--progress-delta" << "0.3";
    args << "--progress-template" << "download:ZELTRA_PROGRESS:%(info.id)s|%(info.format_id)s|%(progress)j"
         << "--print"
         << (request.acceptsStreamEstimates
                 ? "before_dl:ZELTRA_PLAN:%(id)s|%(format_id)s|%(filesize)s|"
                   "%(requested_formats.:.{format_id,filesize,filesize_approx})j"
                 : "before_dl:ZELTRA_PLAN:%(id)s|%(format_id)s|%(filesize)s|"
                   "%(requested_formats.:.{format_id,filesize})j")
         << "--print" << "before_dl:ZELTRA_METADATA:%(.{title,thumbnail,duration})j";

    args << "--concurrent-fragments" << "6" << "--http-chunk-size" << "10M" << "--buffer-size" << "64K";
    if (request.ffmpegPath)
        args << "--ffmpeg-location" << *request.ffmpegPath;

    const bool isAudio = audioCodec(request.format).has_value();
    QStringList format = formatArguments(request.format, request.ffmpegPath.has_value());
    // Only the value after -f is replaced; the rest of the preset's arguments stays. An audio
    // preset keeps its own selector on this retry.
    if (request.isPlayerClientRetry && !isAudio) {
        const qsizetype f = format.indexOf(QStringLiteral("-f"));
        if (f >= 0 && f + 1 < format.size())
            format[f + 1] = playerClientSelector(request.format, request.ffmpegPath.has_value());
    }
    args += format;

    if (request.ffmpegPath && request.embedsSubtitles && !isAudio)
        args << "--embed-subs" << "--remux-video"
             << (request.format == QLatin1String("Best Original Quality (MKV/WebM)") ? "mkv" : "mp4");

    // “--” ends option parsing, so a source that begins with “-” is not read as an option; options
    // added after it would be taken as sources.
    if (infoFile)
        args << "--load-info-json" << *infoFile;
    else
        args << "--" << request.source;
    return args;
}

std::optional<QString> writeSanitizedInfoFile(const QByteArray &infoJSON, QString *error)
{
    const auto fail = [&](const QString &reason) -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("Could not prepare video details: ") + reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(infoJSON, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Qt reads only objects and arrays at the top level; a lone number or text is valid JSON too.
        QJsonParseError wrappedError;
        // Wrapped, “42” becomes “[42]” with one element and passes, while empty input gives none
        // and “1,2” gives two, so both are refused.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + infoJSON + ']', &wrappedError);
        if (wrappedError.error != QJsonParseError::NoError || wrapped.array().size() != 1)
            return fail(parseError.errorString());
    }
    // Valid JSON that is not an object ends up as an empty object in the file.
    QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    // These keys hold format choices and file names of an earlier run; with them gone, the new
    // arguments decide both.
    for (const char *key : {"requested_downloads", "requested_formats", "requested_subtitles", "_filename", "filename"})
        object.remove(QLatin1String(key));
    const QString path = QDir::temp().filePath(QStringLiteral("tavrin-video-info-") + upperUuid() + QStringLiteral(".json"));
    QString writeError;
    if (!AppPaths::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact), &writeError))
        return fail(writeError);
    return path;
}
