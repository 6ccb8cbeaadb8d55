#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// Serves the frames of direct media files that preview items carry ("image://tavrin-frame/<id>").
class VideoPreviewFrameProvider final : public QQuickImageProvider {
public:
    VideoPreviewFrameProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to an engine that shows preview items.
    static void install(QQmlEngine &engine);
};
