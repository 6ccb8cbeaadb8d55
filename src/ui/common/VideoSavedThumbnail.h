#pragma once

#include <QByteArray>
#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QUrl>

// The artwork tile of a saved download, a queued job or a preview (64 × 36, rounded corners): the image
// from the caller's bytes when they decode, else the one behind the link (through the loader's caches),
// else a placeholder. After a memory trim it shows the placeholder until the application is active again,
// then loads once more (mostly from disk).
class VideoSavedThumbnail : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QByteArray data READ data WRITE setData NOTIFY dataChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(bool acceptsArtwork READ acceptsArtwork NOTIFY acceptsArtworkChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    explicit VideoSavedThumbnail(QQuickItem* parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    QByteArray data() const { return m_data; }
    void setData(const QByteArray& data);
    bool hasImage() const { return !m_image.isNull(); }
    QSize imageSize() const { return m_image.size(); }
    bool acceptsArtwork() const { return m_acceptsArtwork; }
    int generation() const { return m_generation; }

    void paint(QPainter* painter) override;

public slots:
    void dropArtwork();
    void reloadArtwork();

signals:
    void urlChanged();
    void dataChanged();
    void imageChanged();
    void acceptsArtworkChanged();
    void generationChanged();

protected:
    void componentComplete() override;

private:
    void runLoadTask();
    void setImage(const QImage& image);
    void paintPlaceholder(QPainter* painter, const QRectF& bounds);

    QUrl m_url;
    QByteArray m_data;
    QImage m_image;
    int m_generation = 0;
    bool m_acceptsArtwork = true;
    quint64 m_task = 0; // results of older tasks are dropped
};
