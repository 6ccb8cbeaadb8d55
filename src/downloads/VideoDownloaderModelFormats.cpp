// Format support of the current link, the in-memory probe cache and the format check with its deadline.
#include "VideoDownloaderModel.h"

#include "MainThreadCall.h"
#include "VideoDisplayTexts.h"
#include "VideoLinks.h"
#include "VideoPreviewInfo.h"
#include "VideoProbeGroup.h"

#include <QTimer>

#include <thread>

VideoDownloaderModel::FormatSupport VideoDownloaderModel::currentFormatSupport(const QString &preset) const
{
    return formatSupport(preset, m_formatProbeInfo);
}

std::optional<VideoFormatEstimate> VideoDownloaderModel::estimatedBytes(const VideoPreviewItem &item,
                                                                        const QString &preset) const
{
    if (const std::optional<QUrl> link = linkURL(m_url)) {
        const QString text = absoluteText(*link);
        QStringList keys = {formatCacheKey(text, item.index)};
        // A single video's probe is kept under the bare link.
        if (!m_previewIsPlaylist)
            keys.append(text);
        for (const QString &key : keys) {
            if (const auto cached = m_formatInfoCache.constFind(key); cached != m_formatInfoCache.constEnd())
                if (const auto estimate = estimateFormatSize(*cached, preset))
                    return estimate;
        }
    }
    return quickEstimateBytes(item.duration.value_or(0), preset);
}

QString VideoDownloaderModel::formatMenuDetail(const QString &preset, bool playlist) const
{
    const FormatSupport support = currentFormatSupport(preset);
    if (playlist && m_previewIsPlaylist && !previewItems().isEmpty()) {
        const QString total = selectedItemsSizeText(preset, playlistItemsToDownload());
        if (!support.supported)
            return total;
        return *support.supported ? QStringLiteral("✓ Sample supported · ") + total : QStringLiteral("Not Available");
    }
    if (!support.supported)
        return QString();
    if (!*support.supported)
        return QStringLiteral("  Not Available");
    QString text = QStringLiteral("  ✓ Supported");
    if (support.estimate)
        text += QStringLiteral(" · ") + (support.estimate->approximate ? QStringLiteral("≈ ") : QString())
              + byteSizeText(double(support.estimate->bytes));
    return text;
}

void VideoDownloaderModel::storeProbeInfo(const QByteArray &probeJson, const QString &key)
{
    if (probeJson.size() > formatCacheByteLimit)
        return;
    qsizetype held = probeJson.size();
    for (const QByteArray &entry : std::as_const(m_formatInfoCache))
        held += entry.size();
    if (m_formatInfoCache.size() > 15 || held > formatCacheByteLimit)
        m_formatInfoCache.clear();
    m_formatInfoCache.insert(key, probeJson);
}

void VideoDownloaderModel::applyFormatProbe(const QByteArray &probeJson, bool isPlaylistSample)
{
    const std::optional<QByteArray> sample = formatSampleJSON(probeJson);
    setFormatProbeInfo(sample);
    setMaximumVideoHeight(sample ? tallestVideoHeight(*sample) : std::nullopt);
    setFormatProbeMessage(isPlaylistSample && sample ? QStringLiteral("Formats sampled from the first playlist video.")
                                                     : QString());
}

void VideoDownloaderModel::cancelFormatProbe()
{
    for (auto *handle : {&m_formatProbeTask, &m_formatProbeDeadline}) {
        if (*handle)
            (*handle)->cancel();
        handle->reset();
    }
    if (m_formatProbeCancellation)
        m_formatProbeCancellation->cancel();
    m_formatProbeCancellation.reset();
    setFormatProbeLoading(false);
}

void VideoDownloaderModel::startFormatCheck(const QString &link, std::optional<int> index, const QUuid &request,
                                            bool force)
{
    if (m_previewRequest != request)
        return;
    const QString key = formatCacheKey(link, index);
    if (!force) {
        if (const auto cached = m_formatInfoCache.constFind(key);
            cached != m_formatInfoCache.constEnd() && formatSampleJSON(*cached)) {
            applyFormatProbe(*cached, index.has_value());
            return;
        }
    }
    const std::optional<QString> engine = locateEngine();
    if (!engine)
        return;
    cancelFormatProbe();
    setFormatProbeLoading(true);
    setFormatProbeMessage(QStringLiteral("Checking available formats…"));
    const auto handle = newProbeHandle();
    m_formatProbeCancellation = handle;

    VideoTaskHandle deadline;
    m_formatProbeDeadline = deadline;
    QTimer::singleShot(formatCheckDeadline, this, [this, deadline, handle, request] {
        if (deadline.isCancelled())
            return;
        handle->cancel();
        if (m_previewRequest != request || !m_formatProbeLoading)
            return;
        if (m_formatProbeTask)
            m_formatProbeTask->cancel();
        setFormatProbeLoading(false);
        setFormatProbeMessage(QStringLiteral("The format check timed out. You can retry with Scan Size."));
    });

    VideoTaskHandle task;
    m_formatProbeTask = task;
    std::thread([self = QPointer(this), engine = *engine, link, index, preset = m_format, session = sessionAccess(),
                 handle, key, request, task] {
        const ProbeResult result = session.withArguments(
            link,
            [&](const QStringList &arguments) {
                return probeWithFallbacks(engine, link, index, false, handle, arguments, preset);
            },
            [](const QString &) { return ProbeResult{std::nullopt, QStringLiteral("Could not access the browser session.")}; });
        postToMainThread(self, [=](VideoDownloaderModel &model) {
            model.finishFormatCheck(key, index, request, task, handle, result);
        });
    }).detach();
}

void VideoDownloaderModel::finishFormatCheck(const QString &key, std::optional<int> index, const QUuid &request,
                                             const VideoTaskHandle &task,
                                             const std::shared_ptr<VideoDownloadCancellation> &handle,
                                             const ProbeResult &result)
{
    if (task.isCancelled() || m_previewRequest != request || handle->isCancelled())
        return;
    if (m_formatProbeDeadline)
        m_formatProbeDeadline->cancel();
    m_formatProbeDeadline.reset();
    m_formatProbeCancellation.reset();
    setFormatProbeLoading(false);
    if (result.json && formatSampleJSON(*result.json)) {
        storeProbeInfo(*result.json, key);
        applyFormatProbe(*result.json, index.has_value());
    } else {
        setFormatProbeMessage(QStringLiteral("Couldn’t check available formats. ")
                              + result.message.value_or(QStringLiteral("The source did not provide format details.")));
    }
    m_formatProbeTask.reset();
}
