// The download model and the cloud account: each file saved for a job queued while signed in is handed
// to the account's offline queue, and while the main window is open the model reports its state to the
// account service and carries out the commands of the reply.
#include "VideoDownloaderModel.h"

#include "BuildInfo.h"
#include "VideoCloudAccount.h"
#include "VideoCloudRecords.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype maximumTitleBytes = 240;
constexpr qsizetype maximumItemBytes = 4096;
constexpr qsizetype maximumFormatLength = 80;

// Drops whole user-perceived characters from the end until the UTF-8 form fits.
QString fitUtf8(QString text, qsizetype maximumBytes)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.toEnd();
    while (text.toUtf8().size() > maximumBytes) {
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous < 0) {
            text.clear();
            break;
        }
        text.truncate(previous);
    }
    return text;
}

QString cloudItemTitle(const QString &path, const VideoDownloadJob &job)
{
    if (job.originalTitle && !job.originalTitle->isEmpty())
        return *job.originalTitle;
    if (job.title == QUrl(job.source).host() || job.title == job.source)
        return QFileInfo(path).completeBaseName();
    return job.title;
}

} // namespace

void VideoDownloaderModel::handOffToCloud(const DownloadHistoryItem &row, const VideoDownloadJob &job)
{
    if (m_isWorker || !job.cloudOwnerID || !m_cloud)
        return;
    const std::optional<QUrl> source = cloudItemSourceURL(job.source);
    if (!source)
        return;
    VideoCloudItem item;
    item.id = row.id;
    item.title = fitUtf8(cloudItemTitle(row.path, job), maximumTitleBytes);
    item.source = *source;
    if (job.thumbnail)
        item.thumbnail = cloudItemSourceURL(job.thumbnail->toString(QUrl::FullyEncoded));
    item.format = job.format.left(maximumFormatLength);
    item.bytes = std::max<qint64>(row.fileBytes.value_or(0), 0);
    item.downloadedAt = row.savedAt.toUTC().toString(Qt::ISODate);
    // A long thumbnail link is what makes an item too large for the service; the item goes without it.
    if (QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact).size() > maximumItemBytes)
        item.thumbnail.reset();
    m_cloud->enqueue(item, job.cloudOwnerID);
}

QJsonObject VideoDownloaderModel::remoteControlStatus() const
{
    QString title;
    if (m_activeJob)
        title = m_activeJob->originalTitle ? *m_activeJob->originalTitle : m_activeJob->title;
    const double progress = m_coordinatesPlaylist ? playlistFraction(m_playlistProgress.tracks)
                                                  : m_overallProgress.fraction().value_or(0);
    return QJsonObject{
        {QStringLiteral("version"), BuildInfo::version()},
        {QStringLiteral("build"), BuildInfo::buildNumber()},
        {QStringLiteral("running"), m_running},
        {QStringLiteral("paused"), m_paused},
        {QStringLiteral("queue"), qint64(queue().size())},
        {QStringLiteral("title"), title},
        {QStringLiteral("progress"), progress},
    };
}

void VideoDownloaderModel::syncRemoteControl()
{
    if (!m_cloud || !m_cloud->user())
        return;
    if (m_checkingWebsiteCommands || m_cloud->needsSecurityVerification())
        return;
    m_checkingWebsiteCommands = true;
    auto *watcher = new QFutureWatcher<VideoCloudResult<QJsonObject>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QFuture<VideoCloudResult<QJsonObject>> reply = watcher->future();
        // A failed report is dropped: the next tick reports again.
        if (reply.resultCount() > 0 && reply.result().ok())
            applyRemoteCommands(reply.result().value().value(QLatin1String("commands")));
        m_checkingWebsiteCommands = false;
    });
    watcher->setFuture(m_cloud->accountRequest(QStringLiteral("control"), std::nullopt, remoteControlStatus()));
}

void VideoDownloaderModel::applyRemoteCommands(const QJsonValue &commands)
{
    if (!commands.isArray())
        return;
    const QJsonArray list = commands.toArray();
    // Only an array made wholly of objects carries commands.
    if (std::any_of(list.begin(), list.end(), [](const QJsonValue &value) { return !value.isObject(); }))
        return;
    const auto setPaused = [](VideoDownloaderModel *model, bool pause) {
        if (model->running() && model->paused() != pause)
            model->togglePause();
    };
    for (const QJsonValue &value : list) {
        const QJsonObject command = value.toObject();
        const QJsonValue action = command.value(QLatin1String("action"));
        if (!action.isString())
            continue;
        const QString name = action.toString();
        if (name == QLatin1String("pause") || name == QLatin1String("resume")) {
            const bool pause = name == QLatin1String("pause");
            setPaused(this, pause);
            for (VideoDownloaderModel *worker : QList(m_workers))
                setPaused(worker, pause);
        } else if (name == QLatin1String("stop")) {
            cancelAll();
        } else if (name == QLatin1String("download")) {
            const QJsonValue payload = command.value(QLatin1String("payload"));
            const QJsonValue link = payload.toObject().value(QLatin1String("url"));
            if (payload.isObject() && link.isString())
                enqueue(link.toString());
        }
    }
}
