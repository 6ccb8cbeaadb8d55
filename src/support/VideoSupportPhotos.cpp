#include "VideoSupportPhotos.h"

#include "VideoSupportSubmission.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

bool supportImageDecodes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return !reader.read().isNull();
}

VideoSupportPhotoCheck checkSupportPhoto(const QUrl &url)
{
    const QString name = url.fileName();
    const auto warn = [](QString text) { return VideoSupportPhotoCheck{QImage(), std::move(text)}; };
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return warn(QStringLiteral("Couldn’t read ") + name + QStringLiteral(". Select the file again."));
    if (!info.isFile() || !supportPhotoContentType(info.suffix().toLower()))
        return warn(QStringLiteral("Choose PNG, JPG, JPEG or WebP images."));
    if (info.size() > SupportPhotoByteLimit)
        return warn(name + QStringLiteral(" exceeds 5 MB. Choose a smaller photo."));

    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return warn(QStringLiteral("Couldn’t read ") + name + QStringLiteral(" as an image."));

    QImage thumbnail(100, 70, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(0, 0, 100, 70), image);
    painter.end();
    return {thumbnail, {}};
}
