#include "VideoThumbnailLoader.h"

#include "ThumbnailCache.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <malloc.h>
#include <memory>

VideoThumbnailLoader* VideoThumbnailLoader::shared()
{
    static QPointer<VideoThumbnailLoader> loader;
    if (!loader)
        loader = new VideoThumbnailLoader(QCoreApplication::instance());
    return loader;
}

VideoThumbnailLoader::VideoThumbnailLoader(QObject* parent)
    : QObject(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit applicationBecameActive();
        });
}

void VideoThumbnailLoader::setNetworkAccessManager(QNetworkAccessManager* manager)
{
    m_network = manager;
}

QNetworkAccessManager* VideoThumbnailLoader::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void VideoThumbnailLoader::loadArtwork(const QUrl& url, QObject* context, std::function<void(const QImage&)> done)
{
    const QImage hit = thumbnailMemoryCache().object(url.toString(QUrl::FullyEncoded));
    if (!hit.isNull()) {
        done(hit);
        return;
    }
    // The disk cache is read and decoded off the main thread.
    QPointer<QObject> guard(context);
    QPointer<VideoThumbnailLoader> self(this);
    QThreadPool::globalInstance()->start([this, self, url, guard, done = std::move(done)]() mutable {
        QImage image;
        QFile file(thumbnailCachePath(url));
        if (file.open(QIODevice::ReadOnly))
            image = decodeAndCacheThumbnail(file.readAll(), url);
        if (!self)
            return; // the application is going away
        QMetaObject::invokeMethod(this, [this, url, guard, image, done = std::move(done)]() mutable {
            if (!guard)
                return;
            if (!image.isNull())
                done(image);
            else
                fetch(url, guard, std::move(done));
        }, Qt::QueuedConnection);
    });
}

void VideoThumbnailLoader::fetch(const QUrl& url, QObject* context, std::function<void(const QImage&)> done)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        done({});
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply* reply = network()->get(request);
    // A small read buffer makes the transfer wait for us, so a body past the limit is cut off near it
    // instead of arriving whole before we look.
    reply->setReadBufferSize(256 * 1024);
    auto body = std::make_shared<QByteArray>();
    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };

    // The limit holds while the body arrives: an announced or actual size past it ends the transfer.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxArtworkBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        body->append(reply->read(MaxArtworkBytes + 1 - body->size()));
        if (body->size() > MaxArtworkBytes)
            reply->abort();
    });
    QPointer<QObject> guard(context);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, status, url, guard, done = std::move(done)] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError || status() != 200) {
            if (guard)
                done({});
            return;
        }
        body->append(reply->read(MaxArtworkBytes + 1 - body->size()));
        const int code = status();
        QPointer<VideoThumbnailLoader> self(this);
        QThreadPool::globalInstance()->start([this, self, body, code, url, guard, done]() {
            const QImage image = storeDownloadedArtwork(*body, code, url);
            if (!self)
                return;
            QMetaObject::invokeMethod(this, [guard, image, done] {
                if (guard)
                    done(image);
            }, Qt::QueuedConnection);
        });
    });
}

void VideoThumbnailLoader::postTrimArtwork()
{
    emit shared()->trimArtwork();
}

void VideoThumbnailLoader::relieveMallocPressure()
{
    malloc_trim(0);
}
