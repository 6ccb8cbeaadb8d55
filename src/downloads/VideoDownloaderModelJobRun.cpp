// One job's run: the download on a thread of its own, its lines and its result back on the main thread,
// the end of the run with its status, history row, alert or sign-in offer, and the elapsed clock.
#include "VideoDownloaderModel.h"

#include "DownloadResult.h"
#include "DownloadRunner.h"
#include "MainThreadCall.h"
#include "MetadataProbe.h"
#include "RunningWork.h"
#include "SettingsStore.h"
#include "VideoLinks.h"
#include "VideoSiteLinks.h"

#include <QFileInfo>

#include <thread>

namespace {

using DownloadResult::cancelledText;

DownloadRequest requestForJob(const VideoSessionAccess &access, const VideoDownloadJob &job, const QString &enginePath,
                              const std::optional<QString> &ffmpegPath, const std::optional<QString> &folder,
                              const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    DownloadRequest request;
    request.enginePath = enginePath;
    request.ffmpegPath = ffmpegPath;
    request.source = job.source;
    request.format = job.format;
    request.playlistItems = job.playlistItems;
    if (access.mode == VideoAccountMode::off)
        request.infoJSON = job.infoJSON;
    request.folder = folder;
    request.cancellation = cancellation;
    request.embedsSubtitles = job.embedsSubtitles;
    request.includesPlaylist = job.includesPlaylist;
    request.clip = job.clip;
    request.allowsPlayerClientRetry = access.mode == VideoAccountMode::builtIn;
    request.isPlayerClientRetry = false;
    request.acceptsStreamEstimates = !job.browserStatus.isNull();
    return request;
}

// Off the main thread: the cookie arguments for the job's link, then the blocking download. The
// per-transfer cookie file goes when the download returns.
QString runJobWithSessionArguments(DownloadRequest request, const VideoSessionAccess &access)
{
    return access.withArguments(
        request.source,
        [&](const QStringList &arguments) {
            request.sessionArguments = arguments;
            return runDownload(request);
        },
        [](const QString &) { return QStringLiteral("Couldn’t access the selected browser session."); });
}

bool isBrowserCookieRefusal(const QString &result)
{
    const QString lowered = result.toLower();
    for (const char *phrase : {"keychain", "cookie database", "permission denied", "operation not permitted"}) {
        if (lowered.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

} // namespace

void VideoDownloaderModel::runJob(const VideoSessionAccess &access, const VideoDownloadJob &job,
                                  const QString &enginePath, const std::optional<QString> &ffmpegPath,
                                  const std::optional<QString> &folder,
                                  const std::shared_ptr<VideoDownloadCancellation> &cancellation)
{
    const QPointer<VideoDownloaderModel> model(this);
    const auto started = std::make_shared<const VideoDownloadJob>(job);
    DownloadRequest request = requestForJob(access, job, enginePath, ffmpegPath, folder, cancellation);
    // Each line is handled only while its job is still this model's active one.
    request.onLine = [model, id = job.id](const QString &line) {
        postToMainThread(model, [id, line](VideoDownloaderModel &self) {
            if (self.m_activeJob && self.m_activeJob->id == id)
                self.handleOutputLine(line);
        });
    };
    ++m_runsInFlight;
    std::thread([request = std::move(request), access, started, model,
                 registration = RunningWork::shared().add(cancellation)]() mutable {
        const QString result = runJobWithSessionArguments(std::move(request), access);
        postToMainThread(model, [result, started, access](VideoDownloaderModel &self) {
            --self.m_runsInFlight;
            self.completeJobRun(result, *started, access);
            if (self.m_releaseWhenIdle && self.m_runsInFlight == 0)
                self.deleteLater();
        });
    }).detach();
}

void VideoDownloaderModel::tickJobElapsed(const VideoDownloadJob &job)
{
    if (!m_activeJob || m_activeJob->id != job.id)
        return;
    setElapsed(m_elapsed + 1);
    if (job.browserStatus)
        job.browserStatus->updateElapsed();
}

void VideoDownloaderModel::completeJobRun(const QString &result, const VideoDownloadJob &job,
                                          const VideoSessionAccess &access)
{
    m_timer.reset();
    const bool saved = DownloadResult::isSaved(result);
    // A failed run of a page with several videos may have committed some: those stay recorded.
    if (const auto pending = std::exchange(m_pendingCommit, std::nullopt);
        pending && (!saved || pending->first != DownloadResult::savedPath(result)))
        recordCommittedFile(pending->first, pending->second);
    if (saved) {
        const QString path = DownloadResult::savedPath(result);
        VideoOverallProgress progress = m_overallProgress;
        progress.finished = true;
        progress.speed.reset();
        setOverallProgress(progress);
        if (job.browserStatus) {
            const QFileInfo info(path);
            const QString title = m_activeJob && m_activeJob->originalTitle && !m_activeJob->originalTitle->isEmpty()
                                      ? *m_activeJob->originalTitle
                                      : info.completeBaseName();
            job.browserStatus->updateMetadata(title, std::nullopt, std::nullopt);
            job.browserStatus->finish(QStringLiteral("Download complete"),
                                      info.isFile() ? info.size() : qint64(m_overallProgress.receivedBytes()));
        }
        setSavedFile(QUrl::fromLocalFile(path));
        m_defaults->setValue(SavedFileKey, path);
        setStatus(QStringLiteral("Saved ") + QFileInfo(path).fileName());
        if (m_recordedPlaylistFiles.isEmpty()) {
            // The job as the run left it: titles learned during the run name the history row.
            m_savedJob = m_activeJob && m_activeJob->id == job.id ? *m_activeJob : job;
            recordSavedFile(path, *m_savedJob);
        }
    } else {
        setStatus(result == cancelledText ? cancelledText : QStringLiteral("Download failed."));
        if (job.browserStatus)
            job.browserStatus->finish(m_status);
        if (result != cancelledText) {
            bool handled = false;
            switch (access.mode) {
            case VideoAccountMode::off:
                if (m_accountMode == VideoAccountMode::off && isLoginRequiredMessage(result)) {
                    setAccountRetry(job);
                    handled = true;
                }
                break;
            case VideoAccountMode::macBrowser:
                if (isBrowserCookieRefusal(result)) {
                    presentIssue(QStringLiteral("Browser Session Unavailable"),
                                 QStringLiteral("Allow keyring access if prompted. Check that the selected browser is "
                                                "installed, or use the built-in browser."));
                    handled = true;
                }
                break;
            case VideoAccountMode::builtIn:
                if (m_accountMode == VideoAccountMode::builtIn && isYouTubeLink(job.source)
                    && isLoginRequiredMessage(result)) {
                    if (const auto link = linkURL(m_url); link && absoluteText(*link) == job.source)
                        setNeedsYouTubeLogin(true);
                    setAccountRetry(job);
                    handled = true;
                }
                break;
            }
            if (!handled && !playlistUpdate)
                presentIssue(QStringLiteral("Download Failed"), job.title + QStringLiteral("\n\n") + result);
        }
    }
    if (job.playlistItems || job.includesPlaylist) {
        VideoPlaylistProgress playlist = m_playlistProgress;
        playlist.failUnfinishedTracks(saved ? QStringLiteral("This playlist item was unavailable or skipped.") : result);
        setPlaylistProgress(playlist);
        syncQueuedTrackRetries();
        if (playlistUpdate)
            playlistUpdate(m_playlistProgress);
    }
    m_downloadCancellation.reset();
    setIsCancelling(false);
    setActiveJob(std::nullopt);
    setRunning(false);
    if (completion)
        completion();
    startNextDownload();
}
