#pragma once

// Puts a download model into the states the views are tested and pictured in, through its own setters,
// without running anything.

#include "VideoDownloaderModel.h"

#include <QUuid>

namespace tavrin::test {

enum class ModelState { idle, running, paused, cancelling, scanning, loadingPlaylist, playlistTracks };

inline VideoDownloadJob sampleJob(const QString &title, const QString &source, const QString &format)
{
    VideoDownloadJob job;
    job.id = QUuid::createUuid();
    job.title = title;
    job.source = source;
    job.format = format;
    return job;
}

// Running: an active job 40% through 48.2 MB at 2.4 MB/s for 3,725 s, three queued jobs and two
// worker copies running further jobs. Paused and cancelling are running with that flag on.
inline void putModelInState(VideoDownloaderModel &model, ModelState state)
{
    if (state == ModelState::idle)
        return;
    if (state == ModelState::scanning) {
        // A previewed link whose formats reach 1080p, with a size scan under way. The preview is set by
        // hand: the load that the link starts waits longer than any picture takes.
        model.previewDebounce = std::chrono::hours(1);
        model.setUrl(QStringLiteral("https://videos.example.com/watch/bbb-trailer"));
        model.setPreviewLoading(false);
        VideoPreviewItem item;
        item.title = QStringLiteral("Big Buck Bunny — trailer in 1080p");
        item.duration = 33;
        model.setPreviewItems({item});
        model.setMaximumVideoHeight(1080);
        model.setFormatEstimateLoading(true);
        model.setFormatEstimateStatus(QStringLiteral("Verifying source sizes…"));
        return;
    }
    if (state == ModelState::loadingPlaylist || state == ModelState::playlistTracks) {
        // A playlist link whose entries are being listed, or whose tracks run three at a time in workers.
        VideoDownloadJob playlist = sampleJob(QStringLiteral("Open Movies · 5 videos"),
                                              QStringLiteral("https://videos.example.com/playlist?list=open-movies"),
                                              QStringLiteral("1080p MP4"));
        playlist.includesPlaylist = true;
        model.setActiveJob(playlist);
        model.setRunning(true);
        if (state == ModelState::loadingPlaylist) {
            model.setPreparingPlaylist(true);
            model.setStatus(QStringLiteral("Loading playlist queue…"));
            return;
        }
        VideoPlaylistProgress progress;
        const QStringList titles{QStringLiteral("Big Buck Bunny"), QStringLiteral("Sintel"), QStringLiteral("Tears of Steel"),
                                 QStringLiteral("Elephants Dream"), QStringLiteral("Cosmos Laundromat")};
        QList<VideoDownloaderModel *> workers;
        for (int i = 0; i < titles.size(); ++i) {
            VideoPlaylistTrack track;
            track.index = i + 1;
            track.title = titles[i];
            track.status = i == 0 ? VideoPlaylistStatus::completed
                         : i < 4  ? VideoPlaylistStatus::downloading
                                  : VideoPlaylistStatus::remaining;
            progress.tracks.append(track);
            if (track.status == VideoPlaylistStatus::downloading) {
                VideoDownloaderModel *worker = model.makeWorker(&model);
                worker->setIsWorker(true);
                VideoDownloadJob job = sampleJob(track.title, playlist.source, playlist.format);
                job.playlistItems = QList<int>{track.index};
                worker->setActiveJob(job);
                worker->setRunning(true);
                worker->setStatus(QStringLiteral("Starting download…"));
                workers.append(worker);
            }
        }
        model.setPlaylistProgress(progress);
        model.setCoordinatesPlaylist(true);
        model.setStatus(QStringLiteral("Downloading playlist…"));
        model.setElapsed(42);
        model.setWorkers(workers);
        return;
    }
    model.setActiveJob(sampleJob(QStringLiteral("Big Buck Bunny — trailer in 1080p"),
                                 QStringLiteral("https://videos.example.com/watch/bbb-trailer"),
                                 QStringLiteral("1080p MP4")));
    model.setQueue({sampleJob(QStringLiteral("Sintel"), QStringLiteral("https://videos.example.com/watch/sintel"),
                              QStringLiteral("1080p MP4")),
                    sampleJob(QStringLiteral("Tears of Steel — the complete short film with a long title"),
                              QStringLiteral("https://videos.example.com/watch/tears-of-steel?list=shorts&index=3"),
                              QStringLiteral("MP3 Audio")),
                    sampleJob(QStringLiteral("Elephants Dream"), QStringLiteral("https://videos.example.com/watch/ed"),
                              QStringLiteral("Very Low MP4"))});
    VideoOverallProgress progress(48.2e6, false);
    progress.streams.insert(QStringLiteral("137"), {19.28e6, 48.2e6, false, 0, std::nullopt, false});
    progress.speed = 2.4e6;
    model.setOverallProgress(progress);
    model.setTransferLabel(QStringLiteral("Downloading media…"));
    model.setElapsed(3725);
    model.setRunning(true);
    QList<VideoDownloaderModel *> workers;
    for (int i = 0; i < 2; ++i) {
        VideoDownloaderModel *worker = model.makeWorker(&model);
        worker->setIsWorker(true);
        workers.append(worker);
    }
    model.setWorkers(workers);
    if (state == ModelState::paused)
        model.togglePause();
    if (state == ModelState::cancelling)
        model.setIsCancelling(true);
}

} // namespace tavrin::test
