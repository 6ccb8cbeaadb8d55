#include "VideoSavedThumbnail.h"

#include "ContinuousShape.h"
#include "ThumbnailCache.h"
#include "VideoThumbnailLoader.h"
#include "VideoTheme.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>

VideoSavedThumbnail::VideoSavedThumbnail(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(64, 36);
    setAntialiasing(true);
    connect(VideoThumbnailLoader::shared(), &VideoThumbnailLoader::trimArtwork, this, &VideoSavedThumbnail::dropArtwork);
    connect(VideoThumbnailLoader::shared(), &VideoThumbnailLoader::applicationBecameActive, this,
            &VideoSavedThumbnail::reloadArtwork);
    connect(VideoTheme::instance(), &VideoTheme::appearanceChanged, this, [this] { update(); });
}

void VideoSavedThumbnail::setUrl(const QUrl& url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
    if (isComponentComplete())
        runLoadTask();
}

void VideoSavedThumbnail::setData(const QByteArray& data)
{
    if (data == m_data)
        return;
    m_data = data;
    emit dataChanged();
    // New bytes must not leave the old picture standing.
    if (isComponentComplete())
        runLoadTask();
}

void VideoSavedThumbnail::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    runLoadTask();
}

void VideoSavedThumbnail::dropArtwork()
{
    ++m_task; // a load still in flight is discarded
    if (m_acceptsArtwork) {
        m_acceptsArtwork = false;
        emit acceptsArtworkChanged();
    }
    setImage({});
}

void VideoSavedThumbnail::reloadArtwork()
{
    if (!m_acceptsArtwork) {
        m_acceptsArtwork = true;
        emit acceptsArtworkChanged();
    }
    ++m_generation;
    emit generationChanged();
    runLoadTask();
}

void VideoSavedThumbnail::runLoadTask()
{
    const quint64 task = ++m_task;
    if (!m_acceptsArtwork)
        return;
    QPointer<VideoSavedThumbnail> self(this);
    const auto fromLink = [self, task] {
        if (!self || self->m_task != task || self->m_url.isEmpty())
            return; // with no link the tile keeps what it has
        VideoThumbnailLoader::shared()->loadArtwork(self->m_url, self, [self, task](const QImage& image) {
            if (self && self->m_task == task && self->m_acceptsArtwork)
                self->setImage(image);
        });
    };
    if (m_data.isEmpty()) {
        fromLink();
        return;
    }
    // Inline bytes never touch either cache; they are decoded off the main thread.
    QThreadPool::globalInstance()->start([self, task, data = m_data, fromLink] {
        const QImage image = makeThumbnailImage(data);
        QMetaObject::invokeMethod(VideoThumbnailLoader::shared(), [self, task, image, fromLink] {
            if (!self || self->m_task != task || !self->m_acceptsArtwork)
                return;
            if (!image.isNull())
                self->setImage(image);
            else
                fromLink();
        }, Qt::QueuedConnection);
    });
}

void VideoSavedThumbnail::setImage(const QImage& image)
{
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void VideoSavedThumbnail::paint(QPainter* painter)
{
    const QRectF bounds = boundingRect();
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(continuousRoundedRect(bounds, 5));
    if (m_image.isNull()) {
        paintPlaceholder(painter, bounds);
        return;
    }
    // Scaled to fill: the image covers the tile and is cropped around its centre.
    const QSizeF filled = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(bounds.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter->drawImage(target, m_image);
}

void VideoSavedThumbnail::paintPlaceholder(QPainter* painter, const QRectF& bounds)
{
    const bool dark = VideoTheme::instance()->dark();
    QColor wash = primaryLabelColor(dark);
    wash.setAlphaF(wash.alphaF() * 0.06f);
    painter->fillRect(bounds, wash);
    // A "play" symbol: a small rounded frame around a triangle, in the secondary label colour.
    const QColor ink = secondaryLabelColor(dark);
    const qreal h = std::min(bounds.height() * 0.42, bounds.width() * 0.3);
    const QRectF frame(bounds.center() - QPointF(h * 0.68, h / 2), QSizeF(h * 1.36, h));
    painter->setPen(QPen(ink, std::max<qreal>(1, h / 11)));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(frame, h * 0.18, h * 0.18);
    const QPointF c = frame.center();
    const qreal t = h * 0.2;
    const QPointF triangle[] = {c + QPointF(-t * 0.8, -t), c + QPointF(-t * 0.8, t), c + QPointF(t * 1.1, 0)};
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawPolygon(triangle, 3);
}
