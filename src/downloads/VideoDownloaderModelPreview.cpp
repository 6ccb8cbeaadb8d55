// The link preview: classifying the link, the debounce and the deadline, choosing the source of the
// answer (direct-file check, cached probe, metadata probe, oEmbed beside it), applying it, and the
// details of a direct media file read with ffprobe and ffmpeg.
#include "VideoDownloaderModel.h"

#include "MainThreadCall.h"
#include "MediaProbe.h"
#include "VideoLinks.h"
#include "VideoPreviewFallbacks.h"
#include "VideoPreviewInfo.h"
#include "VideoProbeGroup.h"
#include "VideoSiteLinks.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

#include <thread>

struct VideoDownloaderModel::PreviewSnapshot {
    QUrl url;
    QString link;
    QUuid request;
    bool playlist = false;
    bool direct = false;
    bool force = false;
    std::optional<QString> engine;
    VideoSessionAccess session;
    QString preset;
    std::shared_ptr<VideoDownloadCancellation> cancellation;
};

struct VideoDownloaderModel::PreviewAnswer {
    QList<VideoPreviewItem> items;
    std::optional<QByteArray> json;
    std::optional<QString> error;
    std::optional<qint64> directSize;
};

// The oEmbed request that runs beside the preview; it lives at most as long as the preview task.
struct VideoDownloaderModel::OEmbedSide {
    bool done = true;
    bool cancelled = false;
    QPointer<QNetworkReply> reply;
    std::function<void()> onDone;

    void cancel()
    {
        cancelled = true;
        onDone = nullptr;
        if (reply)
            reply->abort();
    }
};

namespace {

const QString TimedOutText =
    QStringLiteral("The video preview timed out after 35 seconds. Check the link and try again.");

QString lastPathComponent(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.section(u'/', -1);
    return name.isEmpty() ? url.host() : name;
}

} // namespace

std::shared_ptr<VideoDownloadCancellation> VideoDownloaderModel::newProbeHandle()
{
    auto handle = std::make_shared<VideoDownloadCancellation>();
    m_probes->add(handle);
    return handle;
}

void VideoDownloaderModel::loadPreview(bool reportFailure, bool force)
{
    const std::optional<QUrl> link = linkURL(m_url);
    const QString text = link ? absoluteText(*link) : QString();
    if (text == m_previewURL) {
        if (m_previewLoading) {
            m_reportPreviewFailure = m_reportPreviewFailure || reportFailure;
            return;
        }
        if (!previewItems().isEmpty() && !force)
            return;
    } else {
        m_scanPlaylistWhenReady = false;
    }

    m_previewURL = text;
    cancelFormatProbe();
    setFormatProbeInfo(std::nullopt);
    setFormatProbeMessage(QString());
    for (auto *handle : {&m_previewTask, &m_previewDeadline}) {
        if (*handle)
            (*handle)->cancel();
        handle->reset();
    }
    for (auto *handle : {&m_previewCancellation, &m_localDetailsCancellation}) {
        if (*handle)
            (*handle)->cancel();
        handle->reset();
    }
    m_previewRequest = QUuid::createUuid();
    m_reportPreviewFailure = reportFailure;
    setPreviewItems({});
    setDownloadedMatches({});
    setMaximumVideoHeight(std::nullopt);
    setNeedsYouTubeLogin(false);
    setSelectedPlaylistItems({});
    setPreviewStatus(QString());
    setPreviewLoading(false);
    setPreviewIsPlaylist(false);
    m_directSize.reset();
    if (!link)
        return;

    const bool playlist = isPlaylistLink(*link);
    setPreviewIsPlaylist(playlist);
    setPreviewLoading(true);
    setPreviewStatus(playlist ? QStringLiteral("Loading playlist…") : QStringLiteral("Loading video details…"));

    m_previewCancellation = newProbeHandle();
    auto snapshot = std::make_shared<PreviewSnapshot>();
    snapshot->url = *link;
    snapshot->link = text;
    snapshot->request = m_previewRequest;
    snapshot->playlist = playlist;
    snapshot->direct = isDirectMediaLink(*link);
    snapshot->force = force;
    snapshot->engine = locateEngine();
    snapshot->session = sessionAccess();
    snapshot->preset = m_format;
    snapshot->cancellation = m_previewCancellation;

    VideoTaskHandle deadline;
    m_previewDeadline = deadline;
    QTimer::singleShot(previewDeadlineDuration, this, [this, deadline, request = m_previewRequest] {
        if (deadline.isCancelled() || m_previewRequest != request || !m_previewLoading)
            return;
        m_previewRequest = QUuid::createUuid();
        if (m_previewTask)
            m_previewTask->cancel();
        if (m_previewCancellation)
            m_previewCancellation->cancel();
        m_previewCancellation.reset();
        setPreviewLoading(false);
        failPreview(TimedOutText);
    });

    VideoTaskHandle task;
    m_previewTask = task;
    QTimer::singleShot(previewDebounce, this, [this, task, snapshot] { runPreviewTask(task, snapshot); });
}

void VideoDownloaderModel::runPreviewTask(const VideoTaskHandle &task,
                                          const std::shared_ptr<const PreviewSnapshot> &snapshot)
{
    if (task.isCancelled())
        return;

    auto side = std::make_shared<OEmbedSide>();
    if (!snapshot->playlist && !snapshot->direct && !m_formatInfoCache.contains(snapshot->link)
        && oEmbedRequestURL(snapshot->url)) {
        side->done = false;
        side->reply = fetchOEmbedPreview(
            snapshot->url, oEmbedTimeout, this,
            [this, side, task, request = snapshot->request](std::optional<VideoPreviewItem> item) {
                if (side->done)
                    return;
                side->done = true;
                if (!side->cancelled && item && !task.isCancelled() && m_previewRequest == request)
                    setPreviewItems({*item});
                if (auto next = std::exchange(side->onDone, nullptr))
                    next();
            });
    }

    if (snapshot->direct && !snapshot->playlist && snapshot->session.mode == VideoAccountMode::off) {
        fetchContentLength(snapshot->url, contentLengthTimeout, this,
                           [this, task, snapshot, side](std::optional<qint64> size, std::optional<QString> error) {
                               PreviewAnswer answer;
                               if (!error) {
                                   VideoPreviewItem item;
                                   item.index = 1;
                                   item.title = lastPathComponent(snapshot->url);
                                   answer.items = {item};
                               }
                               answer.error = error;
                               answer.directSize = size;
                               continuePreview(task, snapshot, side, answer);
                           });
        return;
    }
    if (!snapshot->force && !snapshot->playlist) {
        if (const auto cached = m_formatInfoCache.constFind(snapshot->link); cached != m_formatInfoCache.constEnd()) {
            continuePreview(task, snapshot, side, PreviewAnswer{previewItemsFromInfo(*cached), *cached, {}, {}});
            return;
        }
    }
    if (!snapshot->engine) {
        continuePreview(task, snapshot, side, PreviewAnswer{{}, {}, QStringLiteral("The yt-dlp engine is unavailable."), {}});
        return;
    }

    // The probe runs on a thread of its own and is not stopped with the task: a newer preview stops its
    // child through the cancellation handle instead.
    std::thread([self = QPointer(this), task, snapshot, side] {
        const std::optional<QString> preset =
            snapshot->session.mode == VideoAccountMode::builtIn ? std::optional(snapshot->preset) : std::nullopt;
        const ProbeResult result = snapshot->session.withArguments(
            snapshot->link,
            [&](const QStringList &arguments) {
                return probeWithFallbacks(*snapshot->engine, snapshot->link, std::nullopt, snapshot->playlist,
                                          snapshot->cancellation, arguments, preset);
            },
            [](const QString &) {
                return ProbeResult{std::nullopt, QStringLiteral("Couldn’t access the selected browser session.")};
            });
        postToMainThread(self, [task, snapshot, side, result](VideoDownloaderModel &model) {
            PreviewAnswer answer;
            answer.json = result.json;
            answer.error = result.message;
            if (result.json)
                answer.items = previewItemsFromInfo(*result.json);
            model.continuePreview(task, snapshot, side, answer);
        });
    }).detach();
}

void VideoDownloaderModel::continuePreview(const VideoTaskHandle &task,
                                           const std::shared_ptr<const PreviewSnapshot> &snapshot,
                                           const std::shared_ptr<OEmbedSide> &side, PreviewAnswer answer)
{
    const auto current = [&] { return !task.isCancelled() && m_previewRequest == snapshot->request; };
    if (answer.items.isEmpty()) {
        if (!side->done && current()) {
            side->onDone = [this, task, snapshot, side, answer] { continuePreview(task, snapshot, side, answer); };
            return;
        }
        answer.items = previewItems();
    }
    if (!current()) {
        side->cancel();
        return;
    }
    applyPreview(task, snapshot, side, answer);
}

void VideoDownloaderModel::applyPreview(const VideoTaskHandle &task,
                                        const std::shared_ptr<const PreviewSnapshot> &snapshot,
                                        const std::shared_ptr<OEmbedSide> &side, const PreviewAnswer &answer)
{
    if (m_previewDeadline)
        m_previewDeadline->cancel();
    m_previewDeadline.reset();
    setPreviewLoading(false);
    m_previewCancellation.reset();

    if (snapshot->session.mode == VideoAccountMode::builtIn && isYouTubeLink(snapshot->link) && answer.error
        && isLoginRequiredMessage(*answer.error))
        setNeedsYouTubeLogin(true);

    if (answer.items.isEmpty()) {
        failPreview(answer.error.value_or(
            QStringLiteral("Check that the link is public and available, then try again.")));
        m_previewTask.reset();
        side->cancel();
        return;
    }

    setPreviewItems(answer.items);
    if (const std::optional<QUrl> thumbnail = answer.items.first().thumbnail) {
        QList<VideoDownloadJob> jobs = queue();
        bool changed = false;
        for (VideoDownloadJob &job : jobs) {
            if (job.source == snapshot->link && job.thumbnail != thumbnail) {
                job.thumbnail = thumbnail;
                changed = true;
            }
        }
        if (changed)
            setQueue(jobs);
        if (m_activeJob && m_activeJob->source == snapshot->link) {
            VideoDownloadJob active = *m_activeJob;
            active.thumbnail = thumbnail;
            setActiveJob(active);
        }
    }
    m_directSize = answer.directSize;

    if (!snapshot->playlist) {
        if (answer.json) {
            applyFormatProbe(*answer.json, false);
            storeProbeInfo(*answer.json, snapshot->link);
        }
        setPreviewStatus(QString());
        updateAutomaticEstimate();
        refreshDownloadedMatches();
        if (snapshot->direct) {
            startFormatCheck(snapshot->link, std::nullopt, snapshot->request, snapshot->force);
            loadDirectMediaDetails(snapshot->url, snapshot->request, task);
        }
    } else {
        if (answer.json) {
            const QJsonDocument document = QJsonDocument::fromJson(*answer.json);
            if (document.isObject()) {
                const QJsonValue title = document.object().value(QLatin1String("title"));
                setPreviewPlaylistTitle(title.isString() ? title.toString() : QStringLiteral("Playlist"));
            }
        }
        startFormatCheck(snapshot->link, answer.items.first().index, snapshot->request, snapshot->force);
        QSet<int> all;
        for (const VideoPreviewItem &item : answer.items)
            all.insert(item.index);
        setSelectedPlaylistItems(all);
        setPreviewStatus(QString::number(answer.items.size()) + QStringLiteral(" videos"));
        if (m_scanPlaylistWhenReady)
            scanSize();
        m_scanPlaylistWhenReady = false;
        refreshDownloadedMatches();
    }
    m_previewTask.reset();
    side->cancel();
}

void VideoDownloaderModel::failPreview(const QString &reason)
{
    setPreviewStatus(QStringLiteral("Couldn’t load video details. ") + reason);
    setFormatEstimateStatus(reason);
    if (m_reportPreviewFailure)
        presentIssue(QStringLiteral("Couldn’t Load Video Details"), reason);
    m_scanPlaylistWhenReady = false;
}

// ffprobe and ffmpeg stand in for the platform's media framework. They run after the preview has been
// applied, so the preview's deadline no longer covers them: they have their own limit, and a newer
// preview stops them through their handle.
void VideoDownloaderModel::loadDirectMediaDetails(const QUrl &link, const QUuid &request, const VideoTaskHandle &task)
{
    const auto handle = newProbeHandle();
    m_localDetailsCancellation = handle;
    const auto current = [task, request](const VideoDownloaderModel &model) {
        return !task.isCancelled() && model.previewRequest() == request && !model.previewItems().isEmpty();
    };
    std::thread([self = QPointer(this), text = absoluteText(link), handle, limit = localDetailsLimit, current] {
        const std::optional<double> duration = probeMediaDuration(text, handle, limit);
        if (!duration || !(*duration > 0) || handle->isCancelled())
            return;
        postToMainThread(self, [duration, current](VideoDownloaderModel &model) {
            if (!current(model))
                return;
            VideoPreviewItem item = model.previewItems().first();
            item.duration = *duration;
            model.setPreviewItems({item});
        });
        const std::optional<QByteArray> frame = extractMediaFrame(text, handle, limit);
        if (!frame || handle->isCancelled())
            return;
        postToMainThread(self, [frame, current](VideoDownloaderModel &model) {
            const QImage image = QImage::fromData(*frame, "PNG");
            if (image.isNull() || !current(model))
                return;
            VideoPreviewItem item = model.previewItems().first();
            item.localThumbnail = image;
            model.setPreviewItems({item});
        });
    }).detach();
}
