// The kinds of model copies, and the queue workers that run further jobs beside this model's own.
#include "VideoDownloaderModel.h"

#include "SessionCookieFiles.h"
#include "VideoCloudAccount.h"

#include <algorithm>

VideoDownloaderModel *VideoDownloaderModel::makeWorker(QObject *parent) const
{
    return new VideoDownloaderModel(m_defaults, m_configuredEnginePath, m_sessionJar, m_cloud, true, parent);
}

VideoDownloaderModel *VideoDownloaderModel::makeBrowserFormatProbe(const VideoDownloaderModel *downloader,
                                                                   QObject *parent)
{
    if (downloader)
        return downloader->makeWorker(parent);
    return new VideoDownloaderModel(nullptr, std::nullopt, sessionCookieJarURL(), nullptr, true, parent);
}

// A model given no account (the main model, queue and track workers) has one of its own: signed out,
// with the default state file, vault and service client; nothing is read or sent until it is started.
std::shared_ptr<VideoCloudAccount> VideoDownloaderModel::makeCloudAccount() const
{
    return std::make_shared<VideoCloudAccount>(VideoCloudAccount::defaultStateFile(), nullptr, nullptr, m_defaults);
}

void VideoDownloaderModel::fillWorkerSlots()
{
    if (m_isWorker || m_preparingPlaylist)
        return;
    if (m_coordinatesPlaylist) {
        dispatchPlaylistTracks();
        return;
    }
    if (!m_running)
        return;
    for (;;) {
        const auto runningWorkers = std::count_if(m_workers.begin(), m_workers.end(),
                                                  [](const VideoDownloaderModel *worker) { return worker->running(); });
        if (runningWorkers + 1 >= snapConcurrency(m_maxConcurrent))
            return;
        // A job with tracks waits for this model, which coordinates it itself.
        if (queue().isEmpty() || !queue().first().playlistTracks.isEmpty())
            return;
        QList<VideoDownloadJob> jobs = queue();
        const VideoDownloadJob job = popFirstQueued(jobs);
        setQueue(jobs);
        startWorker(job, false);
        if (!m_running)
            return;
    }
}

void VideoDownloaderModel::startWorker(const VideoDownloadJob &job, bool track)
{
    // No QObject parent: a worker goes when it has left `workers` and its run has ended.
    auto *worker = new VideoDownloaderModel(m_defaults, locateEngine(), m_sessionJar, nullptr, false);
    worker->setIsWorker(true);
    const QPointer<VideoDownloaderModel> parent(this);
    const QPointer<VideoDownloaderModel> weakWorker(worker);
    worker->itemSaved = [parent](const QString &path, const VideoDownloadJob &saved) {
        if (parent)
            parent->playlistItemSaved(path, saved);
    };
    if (track) {
        worker->playlistUpdate = [parent](const VideoPlaylistProgress &progress) {
            if (parent)
                parent->playlistTrackUpdate(progress);
        };
    }
    worker->setSavedFile(QUrl());
    worker->setQueue({job});
    setWorkers(m_workers + QList{worker});
    if (track)
        worker->completion = [parent, weakWorker] { playlistWorkerFinished(parent, weakWorker); };
    else
        worker->completion = [parent, weakWorker, job] { workerFinished(parent, weakWorker, job); };
    worker->startNextDownload();
}

void VideoDownloaderModel::playlistItemSaved(const QString &path, const VideoDownloadJob &job)
{
    recordSavedFile(path, job);
    setSavedFile(QUrl::fromLocalFile(path));
}

void VideoDownloaderModel::workerFinished(const QPointer<VideoDownloaderModel> &parent,
                                          const QPointer<VideoDownloaderModel> &worker, const VideoDownloadJob &job)
{
    if (!parent || !worker)
        return;
    // A file already reported item by item is not recorded again.
    if (!worker->savedFile().isEmpty() && worker->status().startsWith(QStringLiteral("Saved "))
        && worker->m_recordedPlaylistFiles.isEmpty()) {
        parent->recordSavedFile(worker->savedFile().toLocalFile(), worker->m_savedJob.value_or(job));
        parent->setSavedFile(worker->savedFile());
    }
    if (worker->accountRetry())
        parent->setAccountRetry(worker->accountRetry());
    if (!worker->issues().isEmpty()) {
        parent->m_issues.append(worker->issues());
        emit parent->issuesChanged();
    }
    // A whole-playlist run that left failed tracks stays listed, so that those tracks can be retried in it.
    const QList<VideoPlaylistTrack> &tracks = worker->playlistProgress().tracks;
    if (std::none_of(tracks.begin(), tracks.end(),
                     [](const VideoPlaylistTrack &track) { return track.status == VideoPlaylistStatus::failed; })) {
        QList<VideoDownloaderModel *> workers = parent->workers();
        workers.removeIf([&](const VideoDownloaderModel *listed) { return listed->workerID() == worker->workerID(); });
        parent->setWorkers(workers);
        worker->releaseWhenIdle();
    }
    if (parent->running())
        parent->fillWorkerSlots();
    else
        parent->startNextDownload();
}

void VideoDownloaderModel::releaseWhenIdle()
{
    m_releaseWhenIdle = true;
    if (m_runsInFlight == 0)
        deleteLater();
}
