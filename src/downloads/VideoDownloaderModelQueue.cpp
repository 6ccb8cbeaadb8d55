// The queue runner: starting the next job, pause and resume, cancelling one run or everything, removing a
// queued job, and the end of a coordinated playlist run.
#include "VideoDownloaderModel.h"

#include "DownloadResult.h"
#include "EngineTools.h"
#include "QualityPresets.h"

#include <algorithm>

using DownloadResult::cancelledText;

void VideoDownloaderModel::startNextDownload()
{
    if (m_running || queue().isEmpty()) {
        fillWorkerSlots();
        return;
    }
    QList<VideoDownloadJob> jobs = queue();
    VideoDownloadJob job = popFirstQueued(jobs);
    setQueue(jobs);

    const std::optional<QString> engine = locateEngine();
    if (!engine) {
        presentIssue(QStringLiteral("Downloader Engine Unavailable"),
                     QStringLiteral("Install yt-dlp to download ") + job.title + u'.');
        return refuseStart();
    }
    const std::optional<QString> ffmpeg = locateFFmpeg();
    if ((audioCodec(job.format) || job.embedsSubtitles || job.clip) && !ffmpeg) {
        presentIssue(QStringLiteral("FFmpeg Required"),
                     QStringLiteral("Install FFmpeg to download ") + job.title + QStringLiteral(" with the selected options."));
        return refuseStart();
    }
    // A job with tracks is coordinated: each track goes to a track worker. A whole-playlist link is first
    // loaded into tracks when the limit lets tracks run side by side or its files go to a playlist folder;
    // otherwise, or once loading gave no tracks, it runs whole. A worker runs its one job as it is.
    if (!m_isWorker && !job.playlistTracks.isEmpty())
        return startPlaylistJob(job);
    if (!m_isWorker && job.includesPlaylist && !job.playlistResolved
        && (snapConcurrency(m_maxConcurrent) > 1 || job.usesPlaylistFolder))
        return loadPlaylistQueue(job, *engine);

    setActiveJob(job);
    if (job.browserStatus)
        job.browserStatus->markDownloading();
    setOverallProgress(VideoOverallProgress(job.estimatedBytes, !job.browserStatus.isNull()));
    m_playlistJob = job.playlistItems || job.includesPlaylist ? std::optional(job) : std::nullopt;
    VideoPlaylistProgress playlist;
    playlist.tracks = job.playlistTracks;
    playlist.selectedOrder = job.playlistItems.value_or(QList<int>());
    setPlaylistProgress(playlist);
    setPlaylistFilter(VideoPlaylistFilter::all);
    m_recordedPlaylistFiles.clear();
    m_pendingCommit.reset();
    setRunning(true);
    setIsCancelling(false);
    // A pause left over from a run that ended while paused must not show on this one, which runs.
    setPaused(false);
    setElapsed(0);
    setStatus(QStringLiteral("Starting download…"));
    m_downloadCancellation = std::make_shared<VideoDownloadCancellation>();
    setTransferLabel(QStringLiteral("Connecting…"));

    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(1000);
    connect(m_timer.get(), &QTimer::timeout, this, [this, job] { tickJobElapsed(job); });
    m_timer->start();

    fillWorkerSlots();
    runJob(sessionAccess(), job, *engine, ffmpeg, job.folder, m_downloadCancellation);
}

// A job this model cannot start is dropped. A worker has no other job: it reports its end, so that its
// issue reaches the parent and it leaves the parent's workers.
void VideoDownloaderModel::refuseStart()
{
    if (m_isWorker && completion)
        completion();
    startNextDownload();
}

void VideoDownloaderModel::togglePause()
{
    // While a playlist's details load, the handle belongs to the probe, and the loader ends the run
    // without looking at `paused`: a pause then would outlive it.
    if (!m_running || m_isCancelling || m_preparingPlaylist)
        return;
    setPaused(!m_paused);
    if (m_downloadCancellation)
        m_downloadCancellation->setPaused(m_paused);
    if (m_coordinatesPlaylist) {
        for (VideoDownloaderModel *worker : QList(m_workers)) {
            if (worker->running() && worker->paused() != m_paused)
                worker->togglePause();
        }
        if (!m_paused)
            dispatchPlaylistTracks();
    }
}

void VideoDownloaderModel::cancelDownload()
{
    if (!m_running || m_isCancelling)
        return;
    setPaused(false);
    setIsCancelling(true);
    setStatus(QStringLiteral("Cancelling download…"));
    if (m_downloadCancellation)
        m_downloadCancellation->cancel();
    if (m_coordinatesPlaylist) {
        m_playlistPending.clear();
        for (VideoDownloaderModel *worker : QList(m_workers)) {
            if (worker->running())
                worker->cancelDownload();
        }
        finishRun();
    }
}

void VideoDownloaderModel::cancelAll()
{
    for (const VideoDownloadJob &job : queue()) {
        if (job.browserStatus)
            job.browserStatus->finish(cancelledText);
    }
    setQueue({});
    cancelDownload();
    for (VideoDownloaderModel *worker : QList(m_workers))
        worker->cancelDownload();
}

void VideoDownloaderModel::removeQueuedJob(const VideoDownloadJob &job)
{
    if (job.browserStatus)
        job.browserStatus->finish(cancelledText);
    QList<VideoDownloadJob> jobs = queue();
    jobs.removeIf([&](const VideoDownloadJob &queued) { return queued.id == job.id; });
    setQueue(jobs);
}

void VideoDownloaderModel::finishRun()
{
    if (!m_coordinatesPlaylist || !m_playlistPending.isEmpty()
        || std::any_of(m_workers.begin(), m_workers.end(), [](const VideoDownloaderModel *worker) { return worker->running(); }))
        return;
    VideoPlaylistProgress playlist = m_playlistProgress;
    playlist.failUnfinishedTracks(m_isCancelling ? cancelledText : QStringLiteral("The item was not saved."));
    setPlaylistProgress(playlist);
    const bool anyFailed = std::any_of(playlist.tracks.begin(), playlist.tracks.end(), [](const VideoPlaylistTrack &track) {
        return track.status == VideoPlaylistStatus::failed;
    });
    setStatus(m_isCancelling ? cancelledText
              : anyFailed    ? QStringLiteral("Playlist finished with failed items.")
                             : QStringLiteral("Playlist complete."));
    m_timer.reset();
    setActiveJob(std::nullopt);
    setRunning(false);
    setCoordinatesPlaylist(false);
    setIsCancelling(false);
    setPaused(false);
    if (completion)
        completion();
    startNextDownload();
}
