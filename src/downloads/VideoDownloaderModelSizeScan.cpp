// Size estimates: the automatic estimate of a single link, Scan Size and the playlist size scan, and
// the size and support texts the views show.
#include "VideoDownloaderModel.h"

#include "MainThreadCall.h"
#include "QualityPresets.h"
#include "VideoDisplayTexts.h"
#include "VideoLinks.h"
#include "VideoPreviewInfo.h"
#include "VideoSiteLinks.h"
#include "VideoTransferTelemetry.h"

#include <limits>
#include <thread>

void VideoDownloaderModel::scanSize()
{
    if (m_formatEstimateTask)
        m_formatEstimateTask->cancel();
    m_formatEstimateTask.reset();
    const QUuid request = QUuid::createUuid();
    m_formatEstimateRequest = request;
    setFormatEstimate(std::nullopt);
    setFormatEstimateLoading(false);
    setFormatEstimateProgress(QString());

    const std::optional<QUrl> link = linkURL(m_url);
    if (!link) {
        presentIssue(QStringLiteral("Invalid Video Link"), QStringLiteral("Enter a complete HTTP or HTTPS video link."));
        return;
    }
    const QString text = absoluteText(*link);

    if (!m_previewIsPlaylist) {
        bool force = false;
        if (!m_directSize) {
            const auto cached = m_formatInfoCache.constFind(text);
            force = cached == m_formatInfoCache.constEnd()
                 || (m_accountMode == VideoAccountMode::builtIn && isYouTubeLink(text)
                     && !estimateFormatSize(*cached, m_format));
        }
        loadPreview(true, force);
        updateAutomaticEstimate();
        return;
    }

    if (m_previewLoading || previewItems().isEmpty()) {
        m_scanPlaylistWhenReady = true;
        loadPreview(true, false);
        return;
    }
    const std::optional<QString> engine = locateEngine();
    if (!engine)
        return;
    if (!m_formatProbeLoading && !m_formatProbeInfo)
        startFormatCheck(text, previewItems().first().index, m_previewRequest, true);

    QList<int> selected = playlistItemsToDownload().values();
    std::sort(selected.begin(), selected.end());
    if (selected.isEmpty()) {
        setFormatEstimateStatus(QStringLiteral("Select one or more playlist videos before scanning."));
        return;
    }
    const QSet<int> selectedSet(selected.begin(), selected.end());
    if (const auto codec = audioCodec(m_format); codec && codec->quality) {
        const auto estimate = quickPlaylistEstimate(previewItems(), selectedSet, m_format);
        setFormatEstimate(estimate);
        setFormatEstimateStatus(estimate ? QStringLiteral("Estimated MP3 size from the selected video durations.")
                                         : QStringLiteral("MP3 size is unavailable without video durations."));
        return;
    }
    if (const auto quick = quickPlaylistEstimate(previewItems(), selectedSet, m_format)) {
        setFormatEstimate(quick);
        setFormatEstimateStatus(QStringLiteral("Quick estimate from video lengths • actual size varies by encoding."));
        if (selected.size() >= 2) {
            setFormatEstimateLoading(false);
            setFormatEstimateProgress(
                QStringLiteral("Select one video to verify its server-reported size; playlist total is an estimate."));
            return;
        }
    }

    PlaylistSizeScanInput input;
    input.enginePath = *engine;
    input.link = text;
    input.selected = selected;
    input.preset = m_format;
    input.session = sessionAccess();
    input.width = sizeScanWidth;
    for (const int index : selected)
        if (const auto cached = m_formatInfoCache.constFind(formatCacheKey(text, index));
            cached != m_formatInfoCache.constEnd())
            input.cached.insert(index, *cached);
    setFormatEstimateLoading(true);
    setFormatEstimateStatus(m_formatEstimate ? QStringLiteral("Verifying source sizes…")
                                             : QStringLiteral("Scanning selected videos…"));

    VideoTaskHandle task;
    m_formatEstimateTask = task;
    // The scan is not stopped when a newer one starts: its results are dropped by the request test.
    std::thread([self = QPointer(this), input, probes = m_probes, request, task] {
        const PlaylistSizeSummary summary = runPlaylistSizeScan(input, probes, [self, request](int done, int total) {
            postToMainThread(self, [request, done, total](VideoDownloaderModel &model) {
                model.reportScanProgress(request, done, total);
            });
        });
        postToMainThread(self, [summary, request, link = input.link, preset = input.preset, task](VideoDownloaderModel &model) {
            model.applyPlaylistSizeSummary(summary, request, link, preset, task);
        });
    }).detach();
}

void VideoDownloaderModel::reportScanProgress(const QUuid &request, int done, int total)
{
    if (m_formatEstimateRequest == request)
        setFormatEstimateProgress(QStringLiteral("%1 / %2 videos scanned").arg(done).arg(total));
}

void VideoDownloaderModel::applyPlaylistSizeSummary(const PlaylistSizeSummary &summary, const QUuid &request,
                                                    const QString &link, const QString &preset,
                                                    const VideoTaskHandle &task)
{
    const std::optional<QUrl> current = linkURL(m_url);
    if (task.isCancelled() || m_formatEstimateRequest != request || !current || absoluteText(*current) != link
        || m_format != preset)
        return;
    setFormatEstimateLoading(false);
    setFormatEstimateProgress(
        QStringLiteral("%1 / %2 videos scanned").arg(summary.completedCount).arg(summary.requestedCount));
    for (auto it = summary.infoByIndex.begin(); it != summary.infoByIndex.end(); ++it)
        storeProbeInfo(it.value(), formatCacheKey(link, it.key()));

    if (summary.scannedCount >= 1 && summary.bytes >= 1) {
        setFormatEstimate(VideoFormatEstimate{summary.bytes, summary.approximate, 0});
        const QMap<int, int> below = filterKeysInRange(summary.resolutionCounts, targetHeight(preset));
        int belowCount = 0;
        for (const int count : below)
            belowCount += count;
        if (summary.scannedCount == 1 && !below.isEmpty()) {
            setFormatEstimateStatus(QStringLiteral("Estimated size • source tops out at %1p; %2 unavailable")
                                        .arg(below.firstKey())
                                        .arg(preset));
        } else {
            QString status = QStringLiteral("Estimated total for %1 of %2 selected videos")
                                 .arg(summary.scannedCount)
                                 .arg(summary.requestedCount);
            if (belowCount >= 1)
                status += QStringLiteral(" • %1 source(s) top out below %2").arg(belowCount).arg(preset);
            setFormatEstimateStatus(status);
        }
        m_formatEstimateTask.reset();
        return;
    }
    setFormatEstimateStatus(m_formatEstimate
                                ? QStringLiteral("Quick estimate shown • source sizes could not be verified.")
                                : QStringLiteral("Could not verify sizes for this playlist. Try again or check each "
                                                 "transfer's live size."));
    m_formatEstimateTask.reset();
}

void VideoDownloaderModel::applySingleSizeEstimate(const QByteArray &probeJson, const QString &preset)
{
    const std::optional<VideoFormatEstimate> estimate = estimateFormatSize(probeJson, preset);
    setFormatEstimate(estimate);
    if (!estimate) {
        setFormatEstimateStatus(QStringLiteral("This source did not provide file sizes for that quality."));
        return;
    }
    QString status = (estimate->approximate ? QStringLiteral("Approximate size for ") : QStringLiteral("Estimated size for "))
                   + formatDisplayName(preset);
    const qint64 target = targetHeight(preset);
    if (estimate->resolution >= 1 && target != std::numeric_limits<qint64>::max() && estimate->resolution < target)
        status += QStringLiteral(" • source tops out at %1p").arg(estimate->resolution);
    setFormatEstimateStatus(status);
}

void VideoDownloaderModel::updateAutomaticEstimate()
{
    if (m_previewLoading || previewItems().isEmpty())
        return;
    const std::optional<QUrl> link = linkURL(m_url);
    if (!link)
        return;
    const auto cached = m_formatInfoCache.constFind(absoluteText(*link));
    const bool hasCached = cached != m_formatInfoCache.constEnd();
    // A direct file's own size still answers for a video preset when its probe gives no sizes.
    const bool directAnswers = m_directSize && !audioCodec(m_format);
    if (hasCached && (!directAnswers || estimateFormatSize(*cached, m_format))) {
        applySingleSizeEstimate(*cached, m_format);
        return;
    }
    if (directAnswers) {
        setFormatEstimate(VideoFormatEstimate{*m_directSize, false, 0});
        setFormatEstimateStatus(QStringLiteral("Source file size"));
        return;
    }
    setFormatEstimateStatus(QStringLiteral("Size unavailable"));
}

QString VideoDownloaderModel::estimatedSizeText(const VideoPreviewItem &item, const QString &preset) const
{
    const std::optional<VideoFormatEstimate> estimate = estimatedBytes(item, preset);
    if (!estimate)
        return QStringLiteral("Size unavailable");
    return (estimate->approximate ? QStringLiteral("≈ ") : QString()) + megabytesText(double(estimate->bytes));
}

QString VideoDownloaderModel::estimatedSizeText(int index, const QString &preset) const
{
    for (const VideoPreviewItem &item : previewItems())
        if (item.index == index)
            return estimatedSizeText(item, preset);
    return QStringLiteral("Size unavailable");
}

QString VideoDownloaderModel::selectedItemsSizeText(const QString &preset, const QSet<int> &indices) const
{
    int items = 0;
    int unknown = 0;
    double total = 0;
    bool approximate = false;
    for (const VideoPreviewItem &item : previewItems()) {
        if (!indices.contains(item.index))
            continue;
        ++items;
        if (const auto estimate = estimatedBytes(item, preset)) {
            total += double(estimate->bytes);
            approximate = approximate || estimate->approximate;
        } else {
            ++unknown;
        }
    }
    if (items == 0)
        return QStringLiteral("No tracks selected");
    if (unknown == items)
        return QStringLiteral("Total size unavailable");
    const QString size = (approximate ? QStringLiteral("≈ ") : QString()) + byteSizeText(total);
    if (unknown == 0)
        return size + QStringLiteral(" total");
    return size + QStringLiteral(" known · %1 unknown").arg(unknown);
}

QString VideoDownloaderModel::selectedItemsSizeText(const QString &preset, const QList<int> &indices) const
{
    return selectedItemsSizeText(preset, QSet<int>(indices.begin(), indices.end()));
}

QVariantMap VideoDownloaderModel::formatSupportValue(const QString &preset) const
{
    const FormatSupport support = currentFormatSupport(preset);
    QVariantMap map{{QStringLiteral("converted"), support.converted}};
    if (support.supported)
        map.insert(QStringLiteral("supported"), *support.supported);
    if (support.fallbackHeight)
        map.insert(QStringLiteral("fallbackHeight"), *support.fallbackHeight);
    if (support.estimate)
        map.insert(QStringLiteral("estimate"),
                   QVariantMap{{QStringLiteral("bytes"), support.estimate->bytes},
                               {QStringLiteral("approximate"), support.estimate->approximate},
                               {QStringLiteral("resolution"), support.estimate->resolution}});
    return map;
}

QStringList VideoDownloaderModel::supportedPresets(const QStringList &presets, const QVariant &probeJson)
{
    if (!probeJson.isValid() || probeJson.isNull())
        return ::supportedPresets(presets, std::nullopt);
    return ::supportedPresets(presets, probeJson.toByteArray());
}

bool VideoDownloaderModel::isAudioFormat() const
{
    return audioCodec(m_format).has_value();
}

std::optional<QString> VideoDownloaderModel::playlistJobSource() const
{
    return m_playlistJob ? std::optional(m_playlistJob->source) : std::nullopt;
}

void VideoDownloaderModel::chooseDownloadFolder()
{
    emit chooseFolderRequested(downloadFolderURL());
}
