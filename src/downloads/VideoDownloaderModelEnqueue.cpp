// Jobs from every entry point: the checks each one makes, its duplicate rule, and the job it builds.
#include "VideoDownloaderModel.h"

#include "DownloadHistory.h"
#include "FormatSizeEstimate.h"
#include "QualityPresets.h"
#include "VideoCloudAccount.h"
#include "VideoLinks.h"

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Returned as the failure text by enqueue and enqueueLinks, whose callers decide how to show it.
// enqueueCurrentLink reports the same condition through presentIssue with its own wording.
const QString engineUnavailableText = QStringLiteral("The yt-dlp engine is unavailable.");
const QString ffmpegRequiredText = QStringLiteral("FFmpeg is required for this format or subtitle option.");

// Every newline character splits: LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
QStringList nonEmptyLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString &piece : text.split(breaks)) {
        // A CR LF pair splits twice and leaves an empty piece between, dropped here along with
        // blank lines: "a\r\n\n b " gives "a" and "b".
        if (const QString line = piece.trimmed(); !line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString hostOrText(const QUrl &url)
{
    const QString host = url.host();
    return host.isEmpty() ? absoluteText(url) : host;
}

// Callers pass subtitles already cleared for audio formats. The clip argument defaults to false
// because enqueueCurrentLink is the one builder here that makes clipped jobs.
bool needsFFmpeg(const QString &format, bool subtitles, bool clipped = false)
{
    return audioCodec(format) || subtitles || clipped;
}

// Encodes in memory. A missing image, a null image and a failed save all give nullopt, so a job
// carries either a complete PNG or no data.
std::optional<QByteArray> pngData(const std::optional<QImage> &image)
{
    if (!image || image->isNull())
        return std::nullopt;
    QByteArray bytes;
    // The buffer writes straight into bytes through this pointer, so bytes is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace

// Checks the entered start and end against the first preview item's duration, or against no
// duration when nothing is previewed. enqueueCurrentLink treats an empty result as a refusal.
std::optional<VideoClipRange> VideoDownloaderModel::clipRange() const
{
    const std::optional<double> duration = previewItems().isEmpty() ? std::nullopt : previewItems().first().duration;
    return validateClipRange(m_clipStart, m_clipEnd, duration);
}

// Removes the job from the caller's list as well as returning it. The list must not be empty,
// since takeFirst requires an element.
VideoDownloadJob VideoDownloaderModel::popFirstQueued(QList<VideoDownloadJob> &jobs)
{
    return jobs.takeFirst();
}

// The jobs a new one may duplicate: this model's running job, each worker's, then the queue.
QList<VideoDownloadJob> VideoDownloaderModel::jobsInFlight() const
{
    QList<VideoDownloadJob> jobs;
    if (m_activeJob)
        jobs.append(*m_activeJob);
    // A worker contributes its running job and nothing from its own queue; the waiting jobs come
    // from this model.
    for (const VideoDownloaderModel *worker : m_workers) {
        if (worker->activeJob())
            jobs.append(*worker->activeJob());
    }
    return jobs + queue();
}

// Gives nullopt both without an account object and without a signed-in user. The builders store
// the value in the job when it is queued.
std::optional<QString> VideoDownloaderModel::signedInUserID() const
{
    if (m_cloud && m_cloud->user())
        return m_cloud->user()->id;
    return std::nullopt;
}

// Builds one job from the current link, preview and options. Each refusal returns before setQueue,
// so a failed check leaves the queue as it was. allowExisting skips just the already-downloaded
// prompt; the check against running and queued jobs still applies.
void VideoDownloaderModel::enqueueCurrentLink(bool allowExisting)
{
    const std::optional<QUrl> link = linkURL(m_url);
    if (!link)
        return presentIssue(QStringLiteral("Invalid Video Link"), QStringLiteral("Enter a complete HTTP or HTTPS video link."));
    if (m_previewIsPlaylist && (m_previewLoading || m_selectedPlaylistItems.isEmpty()))
        return presentIssue(QStringLiteral("Select Playlist Videos"),
                            QStringLiteral("Load the playlist and select at least one video."));
    // Must run before the test below, which reads m_downloadedMatches and would otherwise judge by
    // an older result.
    refreshDownloadedMatches();
    if (!allowExisting && !m_previewIsPlaylist && !m_clipsVideo && !m_downloadedMatches.isEmpty()) {
        setDuplicatePrompt(m_downloadedMatches.first());
        return;
    }
    const std::optional<VideoClipRange> clip = m_clipsVideo ? clipRange() : std::nullopt;
    // Past this point an empty clip means the whole video was asked for, because a requested clip
    // with a bad range has been refused, as has clipping a playlist.
    if (m_clipsVideo && (!clip || m_previewIsPlaylist))
        return presentIssue(QStringLiteral("Invalid Clip Range"),
                            QStringLiteral("Enter a start and end time within a single video."));
    const bool subtitles = m_embedsSubtitles && !audioCodec(m_format);
    if (!locateEngine())
        return presentIssue(QStringLiteral("Downloader Engine Unavailable"), QStringLiteral("Install yt-dlp, then reopen Tavrin."));
    if (needsFFmpeg(m_format, subtitles, clip.has_value()) && !hasFFmpeg())
        return presentIssue(QStringLiteral("FFmpeg Required"),
                            QStringLiteral("Install FFmpeg to convert audio or embed subtitles."));
    const QString source = absoluteText(*link);
    const QList<VideoDownloadJob> known = jobsInFlight();
    // The clip is part of the comparison, so 0–10 s and 20–30 s of one video can wait together, as
    // can a clip and the full video. The chosen playlist items are not compared: a second
    // selection from the same playlist in the same format is refused while the first is in flight.
    if (std::any_of(known.begin(), known.end(), [&](const VideoDownloadJob &job) {
            return job.source == source && job.format == m_format && job.clip == clip;
        }))
        return presentIssue(QStringLiteral("Already Queued"),
                            QStringLiteral("This link and format are already downloading or waiting in the queue."));

    // Sorted so the job lists item numbers in ascending order however the selection yields them:
    // 5, 2, 9 becomes 2, 5, 9.
    QList<int> items = playlistItemsToDownload().values();
    std::sort(items.begin(), items.end());
    // The selection was already found non-empty above, so an empty list here means
    // playlistItemsToDownload left nothing to fetch.
    if (m_previewIsPlaylist && items.isEmpty())
        return presentIssue(QStringLiteral("Already Downloaded"),
                            QStringLiteral("All selected tracks are already downloaded. Turn off Skip Already "
                                           "Downloaded to download them again."));

    const std::optional<VideoPreviewItem> first =
        previewItems().isEmpty() ? std::nullopt : std::optional(previewItems().first());
    VideoDownloadJob job;
    job.source = source;
    // The count is of items that will be downloaded, not items selected: ten selected with three
    // left out reads "7 videos".
    if (m_previewIsPlaylist)
        job.title = QStringLiteral("Playlist · %1 videos").arg(items.size());
    else
        job.title = first && !first->title.isEmpty() ? first->title : hostOrText(*link);
    job.format = m_format;
    job.embedsSubtitles = subtitles;
    job.thumbnail = first ? first->thumbnail : std::nullopt;
    job.thumbnailData = first ? pngData(first->localThumbnail) : std::nullopt;
    job.folder = m_previewIsPlaylist && m_saveInPlaylistFolder
                     ? sanitizedFolderName(m_previewPlaylistTitle, downloadFolderPath())
                     : downloadFolderPath();
    job.clip = clip;
    if (clip && first)
        job.originalTitle = first->title;
    job.cloudOwnerID = signedInUserID();
    if (m_previewIsPlaylist) {
        job.playlistItems = items;
        // Tracks follow the preview's order and keep the preview's index, which ties each one to
        // its number in playlistItems. Previewed items outside that list get no track.
        for (const VideoPreviewItem &item : previewItems()) {
            if (!items.contains(item.index))
                continue;
            VideoPlaylistTrack track;
            track.index = item.index;
            track.title = item.title;
            track.thumbnail = item.thumbnail.value_or(QUrl());
            track.duration = item.duration;
            track.source = item.source;
            track.mediaID = item.mediaID;
            if (const auto estimate = estimatedBytes(item, m_format))
                track.estimatedBytes = double(estimate->bytes);
            // Built from the estimate, so it has to come after the assignment above; with no
            // estimate the value passed is still unset.
            track.progress = VideoOverallProgress(track.estimatedBytes, false);
            job.playlistTracks.append(track);
        }
    } else {
        // Looked up by source with constFind, which neither adds an entry for an unknown link nor
        // detaches the cache. On a miss infoJSON keeps its default.
        if (const auto cached = m_formatInfoCache.constFind(source); cached != m_formatInfoCache.constEnd())
            job.infoJSON = *cached;
        if (m_formatEstimate)
            job.estimatedBytes = double(m_formatEstimate->bytes);
        job.mediaID = first ? first->mediaID : std::nullopt;
    }
    // The job joins the end of the queue before startNextDownload is called, so that call can
    // already see it.
    setQueue(queue() + QList{job});
    startNextDownload();
}

// Returns nullopt on success and a message to show on refusal. Without tracks the link goes
// through enqueueLinks; with them, one playlist job is built from the caller's list and
// estimatedBytes is not used.
std::optional<QString> VideoDownloaderModel::enqueue(const QString &text, const std::optional<QString> &format,
                                                     std::optional<double> estimatedBytes,
                                                     const std::optional<QString> &playlistTitle,
                                                     const std::optional<QList<VideoPlaylistTrack>> &tracks)
{
    const std::optional<QUrl> link = resolvedLinkURL(text);
    if (!link)
        return QStringLiteral("Enter a complete video or playlist URL.");
    // The default stands in for an absent format only. A format that is given but unsupported is
    // refused, not replaced.
    const QString chosen = format.value_or(m_defaultFormat);
    if (!m_videoFormats.contains(chosen) && !m_audioFormats.contains(chosen))
        return QStringLiteral("Choose a supported download format.");
    if (!tracks)
        return enqueueLinks(absoluteText(*link), chosen, false, m_defaultSubtitles, estimatedBytes, nullptr);

    // An empty list differs from no list: it means a playlist with nothing chosen, and is refused.
    if (tracks->isEmpty())
        return QStringLiteral("Select at least one playlist track.");
    if (!locateEngine())
        return engineUnavailableText;
    const bool subtitles = m_defaultSubtitles && !audioCodec(chosen);
    if (needsFFmpeg(chosen, subtitles) && !hasFFmpeg())
        return ffmpegRequiredText;
    const QString source = absoluteText(*link);
    const QList<VideoDownloadJob> known = jobsInFlight();
    // Clips are not compared here, so a clipped job with the same source and format also counts as
    // a duplicate.
    if (std::any_of(known.begin(), known.end(),
                    [&](const VideoDownloadJob &job) { return job.source == source && job.format == chosen; }))
        return QStringLiteral("This playlist is already queued in this format.");

    VideoDownloadJob job;
    job.source = source;
    // An empty title counts as missing. This must be settled before the folder is chosen, since
    // the playlist folder is named from job.title.
    job.title = playlistTitle && !playlistTitle->isEmpty() ? *playlistTitle : QStringLiteral("Playlist");
    job.format = chosen;
    job.embedsSubtitles = subtitles;
    // Keeps the caller's track order, so playlistItems and playlistTracks line up entry by entry.
    QList<int> indices;
    for (const VideoPlaylistTrack &track : *tracks)
        indices.append(track.index);
    job.playlistItems = indices;
    job.folder = m_saveInPlaylistFolder ? sanitizedFolderName(job.title, downloadFolderPath()) : downloadFolderPath();
    job.playlistTracks = *tracks;
    job.playlistResolved = true;
    job.includesPlaylist = true;
    job.cloudOwnerID = signedInUserID();
    setQueue(queue() + QList{job});
    startNextDownload();
    return std::nullopt;
}

// Queues one job per distinct link. A single malformed line refuses the whole text before anything
// is added, while duplicates are skipped quietly as long as at least one link is new.
std::optional<QString> VideoDownloaderModel::enqueueLinks(const QString &text, const QString &format,
                                                          bool includesPlaylists, std::optional<bool> embedsSubtitles,
                                                          std::optional<double> estimatedBytes,
                                                          BrowserDownloadStatus *browserStatus)
{
    const QStringList lines = nonEmptyLines(text);
    if (lines.isEmpty())
        return QStringLiteral("Enter at least one video or playlist link.");
    QList<QUrl> links;
    for (const QString &line : lines) {
        const std::optional<QUrl> link = linkURL(line);
        if (!link)
            return QStringLiteral("Each line must contain a complete HTTP or HTTPS link.");
        links.append(*link);
    }
    if (!locateEngine())
        return engineUnavailableText;
    const bool subtitles = embedsSubtitles.value_or(m_embedsSubtitles) && !audioCodec(format);
    if (needsFFmpeg(format, subtitles) && !hasFFmpeg())
        return ffmpegRequiredText;

    // Holds sources in flight in this format and grows as links are accepted, so it also catches
    // repeats within the text. With B already queued, the lines A, B, A add A once.
    QSet<QString> knownSources;
    for (const VideoDownloadJob &job : jobsInFlight()) {
        if (job.format == format)
            knownSources.insert(job.source);
    }
    QList<VideoDownloadJob> added;
    for (const QUrl &link : links) {
        const QString source = absoluteText(link);
        if (knownSources.contains(source))
            continue;
        knownSources.insert(source);
        VideoDownloadJob job;
        job.source = source;
        job.title = hostOrText(link);
        job.format = format;
        job.embedsSubtitles = subtitles;
        job.folder = downloadFolderPath();
        // A link whose path is exactly "/playlist" is treated as a playlist even when the caller
        // did not ask for playlists.
        job.includesPlaylist = includesPlaylists || link.path() == u"/playlist";
        job.usesPlaylistFolder = job.includesPlaylist && m_saveInPlaylistFolder;
        job.cloudOwnerID = signedInUserID();
        // One estimate can describe only one video. links still includes repeats, so the same link
        // entered twice counts as two and gets no estimate.
        if (!job.includesPlaylist && links.size() == 1)
            job.estimatedBytes = estimatedBytes;
        job.browserStatus = browserStatus;
        added.append(job);
    }
    if (added.isEmpty())
        return QStringLiteral("These links are already queued in this format.");
    setQueue(queue() + added);
    startNextDownload();
    return std::nullopt;
}

// Queues one link from outside the model, reusing what a matching preview already knows. Playlist
// links go to enqueue before any preview is consulted.
std::optional<QString> VideoDownloaderModel::enqueueIncomingURL(const QUrl &url, BrowserDownloadStatus *status,
                                                                const std::optional<QString> &format,
                                                                const VideoDownloaderModel *probe)
{
    const std::optional<QUrl> link = resolvedLinkURL(absoluteText(url));
    if (!link)
        return QStringLiteral("Enter a complete video URL.");
    const QString chosen = format.value_or(m_defaultFormat);
    const QString source = absoluteText(*link);
    if (link->path() == u"/playlist")
        return enqueue(source, chosen);

    const VideoDownloaderModel &model = probe ? *probe : *this;
    // The preview must be a non-empty single video for this exact source; otherwise the title,
    // thumbnail and size of another link could be attached to this one.
    const bool matches = model.m_previewURL == source && !model.m_previewIsPlaylist && !model.previewItems().isEmpty();
    const std::optional<VideoPreviewItem> item = matches ? std::optional(model.previewItems().first()) : std::nullopt;
    if (status) {
        status->updateMetadata(item ? std::optional(item->title) : std::nullopt, item ? item->thumbnail : std::nullopt,
                               item ? item->duration : std::nullopt);
    }
    std::optional<double> estimate;
    // The size is worked out again for the chosen format, which may differ from the one selected
    // in the model that holds the preview.
    if (matches && model.m_formatProbeInfo) {
        if (const auto found = estimateFormatSize(*model.m_formatProbeInfo, chosen))
            estimate = double(found->bytes);
    }
    return enqueueLinks(source, chosen, false, m_defaultSubtitles, estimate, status);
}

void VideoDownloaderModel::redownloadCloudRecord(const QVariant &record)
{
    // The exact type is tested first because value() would return a default-constructed item for
    // an unrelated record. Other types are ignored without a message.
    if (record.metaType() == QMetaType::fromType<VideoCloudItem>())
        redownloadCloudItem(record.value<VideoCloudItem>());
}

void VideoDownloaderModel::redownloadCloudItem(const VideoCloudItem &item)
{
    // Checked here because enqueueLinks accepts whatever format it is given.
    if (!m_videoFormats.contains(item.format) && !m_audioFormats.contains(item.format))
        return presentIssue(QStringLiteral("Format Unavailable"),
                            QStringLiteral("Choose a supported format before downloading this item."));
    if (const auto refused = enqueueLinks(absoluteText(item.source), item.format, false))
        presentIssue(QStringLiteral("Download Unavailable"), *refused);
}
