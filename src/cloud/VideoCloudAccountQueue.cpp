// The account's state file, the per-account offline queue and what the views count and list.
#include "VideoCloudAccount.h"

#include "AppPaths.h"
#include "VideoCloudJson.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString saveFailedText =
    QStringLiteral("Could not save the offline sync queue. Local media and download history are safe.");

bool holds(const VideoCloudPartition &partition, const QUuid &id)
{
    const auto same = [&](const VideoCloudItem &item) { return item.id == id; };
    return std::any_of(partition.pending.cbegin(), partition.pending.cend(), same)
           || std::any_of(partition.items.cbegin(), partition.items.cend(), same);
}

// Pending items that the mirrored history does not hold yet.
QList<VideoCloudItem> pendingOnly(const VideoCloudPartition &partition)
{
    QList<VideoCloudItem> result;
    for (const VideoCloudItem &item : partition.pending) {
        if (std::none_of(partition.items.cbegin(), partition.items.cend(),
                         [&](const VideoCloudItem &synced) { return synced.id == item.id; }))
            result.append(item);
    }
    return result;
}

// Moves an unusable state file to a free "<file>.corrupt[.N]" name, so nothing ever overwrites it
// unread. False when it could not be moved.
bool setAside(const QString &file)
{
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = file + QStringLiteral(".corrupt") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (QFile::rename(file, candidate)) // never replaces an existing file
            return true;
        if (!QFileInfo::exists(candidate))
            return false; // failed for another reason than a taken name
    }
    return false;
}

// Unicode code-point order; plain UTF-16 order would put U+E000…U+FFFF after the surrogate pairs.
bool laterText(const QString &a, const QString &b)
{
    const auto key = [](char16_t unit) { return unit < 0xD800 ? unit : unit >= 0xE000 ? unit - 0x800 : unit + 0x2000; };
    return std::lexicographical_compare(b.cbegin(), b.cend(), a.cbegin(), a.cend(), [&](QChar x, QChar y) {
        return key(x.unicode()) < key(y.unicode());
    });
}

} // namespace

QString VideoCloudAccount::defaultStateFile()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/Cloud History/state-v1.json");
}

VideoCloudAccount::StateFileRead VideoCloudAccount::readStateFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return {VideoCloudDiskState()};
    VideoCloudResult<VideoCloudDiskState> document = VideoCloudError::wrongFormat();
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            const auto object = VideoCloudJson::parseObject(bytes);
            if (object)
                document = VideoCloudDiskState::fromJson(*object);
        } else {
            document = VideoCloudError::fileSystem(file.errorString());
        }
    } else {
        document = VideoCloudError::fileSystem(file.errorString());
    }
    if (document.ok())
        return {document};
    file.close();
    return {document, !setAside(path)};
}

VideoCloudResult<void> VideoCloudAccount::persist()
{
    if (m_user)
        m_disk.partitions.insert(m_user->id, m_partition);
    m_disk.user = m_user;
    if (m_stateFileUntouchable)
        return VideoCloudError::fileSystem(
            QStringLiteral("The cloud state file “%1” could not be read or moved aside, so it is left as it is.")
                .arg(m_file));
    QString error;
    if (!AppPaths::ensurePrivateDirectory(QFileInfo(m_file).path(), &error)
        || !AppPaths::writeFileAtomically(m_file, VideoCloudJson::compact(m_disk.toJson()), &error))
        return VideoCloudError::fileSystem(error);
    return {};
}

void VideoCloudAccount::enqueue(const VideoCloudItem &item, const std::optional<QString> &owner)
{
    if (owner && (!m_user || *owner != m_user->id)) {
        // Another account's download: filed only for an account that has a stored partition here.
        const auto stored = m_disk.partitions.find(*owner);
        if (stored == m_disk.partitions.end() || holds(*stored, item.id))
            return;
        stored->pending.append(item);
        if (!persist().ok())
            setMessage(saveFailedText);
        return;
    }
    if (!m_user || !m_token || holds(m_partition, item.id))
        return;
    m_partition.pending.append(item);
    emit partitionChanged();
    if (!persist().ok()) {
        setMessage(saveFailedText);
        return;
    }
    scheduleSync();
}

qint64 VideoCloudAccount::totalVideoCount() const
{
    return m_partition.totalCount + pendingOnly(m_partition).size();
}

qint64 VideoCloudAccount::totalByteCount() const
{
    qint64 total = m_partition.totalBytes;
    for (const VideoCloudItem &item : pendingOnly(m_partition))
        total += item.bytes;
    return total;
}

QList<VideoCloudItem> VideoCloudAccount::historyItems() const
{
    QList<VideoCloudItem> result;
    QSet<QUuid> seen;
    for (const VideoCloudItem &item : m_partition.items) {
        if (!seen.contains(item.id)) {
            seen.insert(item.id);
            result.append(item);
        }
    }
    // Code-point order of ISO 8601 texts of one form is their time order.
    std::stable_sort(result.begin(), result.end(), [](const VideoCloudItem &a, const VideoCloudItem &b) {
        return laterText(a.downloadedAt, b.downloadedAt);
    });
    return result;
}
