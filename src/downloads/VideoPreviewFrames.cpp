/*
 * Holds up to 16 images in memory under their cache keys; one mutex guards the list for both
 * storing and lookup.
 */
#include "VideoPreviewFrames.h"

#include <QList>
#include <QMutex>

#include <utility>

namespace {

constexpr qsizetype Kept = 16;

QMutex lock;
QList<std::pair<QString, QImage>> frames; // oldest first

} // namespace

QString VideoPreviewFrames::source(const QImage &image)
{
    // Unmodified copies of a QImage share their cache key, so asking again gives the same address
    // and stores nothing twice.
    const QString id = QString::number(image.cacheKey());
    QMutexLocker held(&lock);
    const bool known = std::any_of(frames.begin(), frames.end(), [&](const auto &entry) { return entry.first == id; });
    if (!known) {
        frames.append({id, image});
        if (frames.size() > Kept)
            frames.removeFirst();
    }
    return QStringLiteral("image://%1/%2").arg(QLatin1String(ProviderName), id);
}

std::optional<QImage> VideoPreviewFrames::frame(const QString &id)
{
    QMutexLocker held(&lock);
    for (const auto &[key, image] : std::as_const(frames))
        if (key == id)
            return image;
    return std::nullopt;
}

#include "VideoDownloadRecords.h"

// Asking for the address also stores the frame, so a repeated call brings back one that had been
// pushed out.
QString VideoPreviewItem::localThumbnailSource() const
{
    return localThumbnail && !localThumbnail->isNull() ? VideoPreviewFrames::source(*localThumbnail) : QString();
}
