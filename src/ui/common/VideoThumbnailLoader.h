#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Loads the artwork behind a thumbnail link: from the memory cache, else from the disk cache, else from
// the network (http and https only, 10 seconds, at most 8,000,000 bytes, enforced while the body
// arrives). Lives on the main thread; files and decoding are handled on worker threads. Failures of any
// kind end in a null image; nothing is reported.
//
// It also carries the memory trim: trimArtwork ("Tavrin.Video.TrimArtwork") tells every tile to drop
// its image, and applicationBecameActive tells them to load again.
class VideoThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 10'000;

    static VideoThumbnailLoader* shared();

    // The network access manager to use (the application's shared one); a private one otherwise.
    void setNetworkAccessManager(QNetworkAccessManager* manager);

    // Calls done on the main thread with the image, or a null image, unless context is gone by then.
    // A memory hit calls done before returning.
    void loadArtwork(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);

    // The pieces of the application's memory trim: after emptying the memory cache, post the trim so
    // tiles drop their images, then give freed memory back to the system.
    static void postTrimArtwork();
    static void relieveMallocPressure();

signals:
    void trimArtwork();
    void applicationBecameActive();

private:
    explicit VideoThumbnailLoader(QObject* parent);
    void fetch(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);
    QNetworkAccessManager* network();

    QPointer<QNetworkAccessManager> m_network;
};
