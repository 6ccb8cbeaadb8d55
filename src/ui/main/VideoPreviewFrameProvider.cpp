#include "VideoPreviewFrameProvider.h"

#include "VideoPreviewFrames.h"

#include <QQmlEngine>

QImage VideoPreviewFrameProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image = VideoPreviewFrames::frame(id).value_or(QImage());
    if (!image.isNull() && requestedSize.isValid())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

void VideoPreviewFrameProvider::install(QQmlEngine &engine)
{
    if (!engine.imageProvider(QLatin1String(VideoPreviewFrames::ProviderName)))
        engine.addImageProvider(QLatin1String(VideoPreviewFrames::ProviderName), new VideoPreviewFrameProvider);
}
