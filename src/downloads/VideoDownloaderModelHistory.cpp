// The download history (recording, removing, clearing, storing), the download folders, files already
// on disk for the previewed items, and opening a saved file.
#include "VideoDownloaderModel.h"

#include "DownloadHistory.h"
#include "QualityPresets.h"
#include "SettingsStore.h"
#include "VideoLinks.h"
#include "VideoSiteLinks.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>

#include <filesystem>

Q_DECLARE_LOGGING_CATEGORY(lcDownloadModel)

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A regular file itself, not a link to one: a name chosen by a site must not lead us elsewhere.
bool isRegularFile(const QString &path)
{
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::symlink_status(fsPath(path), error));
}

// The folder's visible regular files in listing order; an unreadable folder lists nothing.
QStringList regularFiles(const QString &folder)
{
    QStringList files;
    std::error_code error;
    std::filesystem::directory_iterator it(fsPath(folder), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const QString path = QFile::decodeName(it->path().c_str());
        if (QFileInfo(path).fileName().startsWith(u'.'))
            continue;
        std::error_code statusError;
        if (std::filesystem::is_regular_file(it->symlink_status(statusError)) && !statusError)
            files.append(path);
    }
    return files;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The name of a history row: the metadata title, else the file name (for a clip without its clip label
// and the " [" tail the clip template adds).
QString historyName(const QString &path, const VideoDownloadJob &job)
{
    if (job.originalTitle)
        return *job.originalTitle;
    if (!job.clip)
        return fileName(path);
    QString base = QFileInfo(path).completeBaseName();
    const QString label = u' ' + clipLabel(job.clip->start, job.clip->end);
    if (base.endsWith(label))
        base.chop(label.size());
    if (const qsizetype bracket = base.lastIndexOf(QStringLiteral(" [")); bracket >= 0)
        base.truncate(bracket);
    return base;
}

// Keeps unreadable history bytes in a file of their own before they are replaced.
bool setAsideUnreadableHistory(const QByteArray &bytes)
{
    QString error;
    const QString file = AppPaths::keepUnreadableCopy(QStringLiteral("Unreadable Download History"), bytes, &error);
    if (!file.isEmpty()) {
        qCInfo(lcDownloadModel) << "Kept the unreadable download history in" << file;
        return true;
    }
    qCWarning(lcDownloadModel) << "Could not keep the unreadable download history aside:" << error;
    return false;
}

} // namespace

void VideoDownloaderModel::recordSavedFile(const QString &path, const VideoDownloadJob &job)
{
    QList<DownloadHistoryItem> rows = history();
    rows.removeIf([&](const DownloadHistoryItem &row) { return row.path == path; });

    const QFileInfo info(path);
    DownloadHistoryItem row;
    row.name = historyName(path, job);
    row.path = path;
    row.kind = audioCodec(job.format) ? QStringLiteral("Audio") : QStringLiteral("Video");
    row.savedAt = QDateTime::currentDateTimeUtc();
    row.thumbnail = job.thumbnail;
    row.thumbnailData = job.thumbnailData;
    row.sourceURL = job.source;
    row.format = job.format;
    row.fileBytes = info.exists() ? info.size() : 0;
    row.cloudOwnerID = job.cloudOwnerID;
    row.mediaID = job.mediaID;
    rows.prepend(row);

    if (rows.size() > DownloadHistory::MaxRows)
        rows.resize(DownloadHistory::MaxRows);
    setHistory(rows);
    if (!m_isWorker)
        persistHistory(true);
    handOffToCloud(row, job);
}

void VideoDownloaderModel::removeHistoryItem(const QUuid &id)
{
    QList<DownloadHistoryItem> rows = history();
    rows.removeIf([&](const DownloadHistoryItem &row) { return row.id == id; });
    setHistory(rows);
    persistHistory(false);
}

void VideoDownloaderModel::clearHistory()
{
    setHistory({});
    if (ownsStoredHistory() && !m_unreadableHistory)
        m_defaults->remove(HistoryKey);
}

// Only the model that restored the stored history writes it back: a worker's or probe copy's list is
// its own and would overwrite rows the main model recorded meanwhile. A stored document that could not
// be read is replaced only when a new download is recorded, after a copy of it has been kept.
void VideoDownloaderModel::persistHistory(bool newRecord)
{
    if (!ownsStoredHistory())
        return;
    if (m_unreadableHistory) {
        if (!newRecord || !setAsideUnreadableHistory(*m_unreadableHistory))
            return;
        m_unreadableHistory.reset();
    }
    if (const auto bytes = DownloadHistory::encode(history())) {
        m_defaults->setValue(HistoryKey, *bytes);
        m_historyUnsaved = true;
    }
}

// The rows stay in the list and in the store, and reach the file with the next save that succeeds;
// until then the user is told once that they are not on disk.
void VideoDownloaderModel::historySaveFailed(const QString &reason)
{
    if (!ownsStoredHistory() || !m_historyUnsaved || m_historySaveReported)
        return;
    m_historySaveReported = true;
    presentIssue(QStringLiteral("Download History"), QStringLiteral("Download history could not be saved: ") + reason);
}

QString VideoDownloaderModel::downloadFolderPath() const
{
    if (m_downloadFolder.isEmpty())
        return defaultDownloadFolder();
    return QDir::cleanPath(QFileInfo(m_downloadFolder).absoluteFilePath());
}

void VideoDownloaderModel::refreshDownloadedMatches(VideoDownloaderModel *settings)
{
    const VideoDownloaderModel &source = settings ? *settings : *this;
    const QString folder = m_previewIsPlaylist && source.saveInPlaylistFolder()
                               ? sanitizedFolderName(m_previewPlaylistTitle, source.downloadFolderPath())
                               : source.downloadFolderPath();
    const QStringList files = regularFiles(folder);
    QMap<int, QUrl> matches;
    for (const VideoPreviewItem &item : previewItems()) {
        if (const auto match = findDownloadedFile(item, source, files); match && !matches.contains(match->first))
            matches.insert(match->first, QUrl::fromLocalFile(match->second));
    }
    setDownloadedMatches(matches);
}

std::optional<std::pair<int, QString>> VideoDownloaderModel::findDownloadedFile(const VideoPreviewItem &item,
                                                                                const VideoDownloaderModel &settings,
                                                                                const QStringList &files) const
{
    const std::optional<QString> link = m_previewIsPlaylist ? std::nullopt : std::optional(m_url);
    const std::optional<QString> keyText = item.source ? item.source : link;
    const std::optional<QString> itemKey = canonicalLinkKey(keyText);

    for (const DownloadHistoryItem &row : settings.history()) {
        if (fileName(row.path).contains(QStringLiteral(" [")))
            continue; // a clip is not the whole video
        const bool sameMedia = item.mediaID && row.mediaID && *item.mediaID == *row.mediaID;
        const bool sameLink = itemKey && canonicalLinkKey(row.sourceURL) == itemKey;
        if ((sameMedia || sameLink) && isRegularFile(row.path))
            return std::pair(item.index, row.path);
    }

    std::optional<QString> mediaID;
    if (const QStringList pieces = item.mediaID ? item.mediaID->split(u':', Qt::SkipEmptyParts) : QStringList();
        !pieces.isEmpty())
        mediaID = pieces.last();
    else if (itemKey && itemKey->startsWith(QStringLiteral("youtube:")))
        mediaID = itemKey->mid(8);
    std::optional<QString> directName;
    if (keyText) {
        const QUrl url(*keyText);
        if (url.isValid() && hasPlayableExtension(url))
            directName = url.fileName();
    }
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (directName && info.fileName() == *directName)
            return std::pair(item.index, file);
        if (mediaID && mediaID->size() >= 5 && info.completeBaseName().endsWith(u'_' + *mediaID)
            && !DownloadHistory::isNeverMediaExtension(info.suffix()))
            return std::pair(item.index, file);
    }
    return std::nullopt;
}

QSet<int> VideoDownloaderModel::playlistItemsToDownload() const
{
    QSet<int> indices = m_selectedPlaylistItems;
    if (m_skipDownloaded) {
        for (auto it = m_downloadedMatches.keyBegin(); it != m_downloadedMatches.keyEnd(); ++it)
            indices.remove(*it);
    }
    return indices;
}

void VideoDownloaderModel::openSavedFile(const QUrl &url)
{
    openSavedFile(url, [](const QUrl &file) { return QDesktopServices::openUrl(file); });
}

// Opens only media files: a saved file's name and contents come from a site, and the desktop's default
// application for anything else could run it.
void VideoDownloaderModel::openSavedFile(const QUrl &url, const std::function<bool(const QUrl &)> &opener)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (!isRegularFile(path) || !QFileInfo(path).isReadable()) {
        presentIssue(QStringLiteral("Saved File Unavailable"),
                     QStringLiteral("The file was moved, deleted, or is no longer readable. Locate it in your file "
                                    "manager or download it again."));
        return;
    }
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    const bool media = type.startsWith(QStringLiteral("video/")) || type.startsWith(QStringLiteral("audio/"));
    if (!media || !opener(QUrl::fromLocalFile(path))) {
        presentIssue(QStringLiteral("Couldn\u2019t Open Saved File"),
                     QStringLiteral("The system could not open this file in a media player. Choose a compatible "
                                    "player in your file manager."));
    }
}
