#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

// The two caches behind saved-download artwork: decoded images in memory, downloaded bytes on disk.

inline constexpr quint64 Fnv1a64OffsetBasis = 0xcbf29ce484222325ULL;
quint64 fnv1a64(const QString& text, quint64 seed = Fnv1a64OffsetBasis); // over the UTF-8 bytes

inline constexpr qint64 MaxArtworkBytes = 8'000'000;
inline constexpr int ThumbnailMaxPixelSize = 256;

// $XDG_CACHE_HOME/Tavrin.VideoDownloader/Thumbnails, and the file for a link in it: the link's FNV-1a 64
// hash in lower-case hexadecimal, without leading zeros or extension. The file holds the bytes exactly
// as downloaded.
QString thumbnailCacheFolder();
QString thumbnailCachePath(const QUrl& url);

// Decodes image bytes (orientation applied) and scales them to at most 256 pixels on the longer side;
// a null image when the bytes are no image.
QImage makeThumbnailImage(const QByteArray& data);

// A thread-safe cache of decoded images keyed by link, holding at most 64 images and 8 MiB (an image
// costs width × height × 4); the least recently used go first.
class ThumbnailMemoryCache
{
public:
    static constexpr int CountLimit = 64;
    static constexpr qint64 CostLimit = 8 * 1024 * 1024;
    static qint64 cost(const QImage& image);

    QImage object(const QString& key);
    void insert(const QString& key, const QImage& image);
    void removeAll();
    int count() const;
    qint64 totalCost() const;

private:
    void evict();

    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
    QList<QString> m_order; // least recently used first
    qint64 m_cost = 0;
};

ThumbnailMemoryCache& thumbnailMemoryCache();

// makeThumbnailImage, and on success the image goes into the memory cache under the link.
QImage decodeAndCacheThumbnail(const QByteArray& data, const QUrl& url);

// The network half of loading artwork: a body that came with HTTP status 200 and is at most 8,000,000
// bytes is decoded into the memory cache and, when it decodes, written as it came to the disk cache
// (atomically; a failure to write is ignored). A null image otherwise, and nothing is written.
QImage storeDownloadedArtwork(const QByteArray& body, int httpStatus, const QUrl& url);
