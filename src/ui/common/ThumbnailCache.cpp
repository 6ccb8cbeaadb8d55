#include "ThumbnailCache.h"

#include "AppPaths.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

quint64 fnv1a64(const QString& text, quint64 seed)
{
    quint64 hash = seed;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QString thumbnailCacheFolder()
{
    return AppPaths::cachesDirectory() + QStringLiteral("/Thumbnails");
}

QString thumbnailCachePath(const QUrl& url)
{
    return thumbnailCacheFolder() + QLatin1Char('/') + QString::number(fnv1a64(url.toString(QUrl::FullyEncoded)), 16);
}

QImage makeThumbnailImage(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        const int longer = std::max(size.width(), size.height());
        if (longer > ThumbnailMaxPixelSize) {
            const double scale = double(ThumbnailMaxPixelSize) / longer;
            reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                       std::max(1, int(std::lround(size.height() * scale)))));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Formats that cannot scale while decoding are scaled here.
    if (std::max(image.width(), image.height()) > ThumbnailMaxPixelSize)
        image = image.scaled(ThumbnailMaxPixelSize, ThumbnailMaxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

qint64 ThumbnailMemoryCache::cost(const QImage& image)
{
    return std::max<qint64>(1, qint64(image.width()) * image.height() * 4);
}

QImage ThumbnailMemoryCache::object(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_images.constFind(key);
    if (it == m_images.cend())
        return {};
    m_order.removeOne(key);
    m_order.append(key);
    return *it;
}

void ThumbnailMemoryCache::insert(const QString& key, const QImage& image)
{
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_images.constFind(key); it != m_images.cend()) {
        m_cost -= cost(*it);
        m_order.removeOne(key);
    }
    m_images.insert(key, image);
    m_order.append(key);
    m_cost += cost(image);
    evict();
}

void ThumbnailMemoryCache::evict()
{
    while (!m_order.isEmpty() && (m_images.size() > CountLimit || m_cost > CostLimit)) {
        const QString oldest = m_order.takeFirst();
        m_cost -= cost(m_images.take(oldest));
    }
}

void ThumbnailMemoryCache::removeAll()
{
    QMutexLocker lock(&m_mutex);
    m_images.clear();
    m_order.clear();
    m_cost = 0;
}

int ThumbnailMemoryCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_images.size());
}

qint64 ThumbnailMemoryCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_cost;
}

ThumbnailMemoryCache& thumbnailMemoryCache()
{
    static ThumbnailMemoryCache cache;
    return cache;
}

QImage decodeAndCacheThumbnail(const QByteArray& data, const QUrl& url)
{
    QImage image = makeThumbnailImage(data);
    if (!image.isNull())
        thumbnailMemoryCache().insert(url.toString(QUrl::FullyEncoded), image);
    return image;
}

QImage storeDownloadedArtwork(const QByteArray& body, int httpStatus, const QUrl& url)
{
    if (httpStatus != 200 || body.size() > MaxArtworkBytes)
        return {};
    QImage image = decodeAndCacheThumbnail(body, url);
    if (image.isNull())
        return {};
    if (AppPaths::ensurePrivateDirectory(thumbnailCacheFolder()))
        AppPaths::writeFileAtomically(thumbnailCachePath(url), body);
    return image;
}
