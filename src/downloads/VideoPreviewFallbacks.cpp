/*
 * Makes the two small network requests behind a link preview, oEmbed details and a file's size, on
 * one shared manager. Each fetch starts a time limit on its reply and answers from the reply's
 * finished signal. That connection is bound to `context`, so the handler is not called once
 * `context` has been destroyed.
 */
#include "VideoPreviewFallbacks.h"

#include "VideoPreviewInfo.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

// A QPointer turns null when the manager is destroyed, and previewNetwork then makes a new one
// instead of returning a dangling pointer.
QPointer<QNetworkAccessManager> sharedManager;

// Aborts the reply when the whole request takes longer than `timeout`.
void limitReply(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    // The timer is a child of the reply and goes with it. Its abort makes the reply emit finished,
    // so a timeout reaches the handler by the usual path.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(timeout);
}

} // namespace

void setPreviewNetwork(QNetworkAccessManager *manager)
{
    sharedManager = manager;
}

QNetworkAccessManager *previewNetwork()
{
    if (!sharedManager)
        sharedManager = new QNetworkAccessManager(QCoreApplication::instance());
    return sharedManager;
}

bool isYouTubeWebHost(const QString &host)
{
    static const QStringList hosts = {"youtube.com", "www.youtube.com", "m.youtube.com", "music.youtube.com",
                                      "youtu.be"};
    return hosts.contains(host.toLower());
}

QUrl oEmbedEndpoint()
{
    // An unset or empty variable gives an invalid URL and so falls back to the public address.
    const QUrl configured(qEnvironmentVariable("TAVRIN_OEMBED_ENDPOINT"), QUrl::StrictMode);
    if (configured.isValid() && configured.scheme() == QLatin1String("https") && !configured.host().isEmpty())
        return configured;
    return QUrl(QStringLiteral("https://www.youtube.com/oembed"));
}

std::optional<QUrl> oEmbedRequestURL(const QUrl &link)
{
    if (!isYouTubeWebHost(link.host()))
        return std::nullopt;
    // A link ending in "?a=1&b=2" is sent as "%3Fa%3D1%26b%3D2", so its "&" cannot start a new
    // parameter. setQuery replaces any query the configured endpoint had.
    QUrl address = oEmbedEndpoint();
    // Every reserved character of the link is encoded, so it stays one query value.
    address.setQuery(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(link.toEncoded())))
                         + QStringLiteral("&format=json"),
                     QUrl::StrictMode);
    if (!address.isValid())
        return std::nullopt;
    return address;
}

QPointer<QNetworkReply> fetchOEmbedPreview(const QUrl &link, std::chrono::milliseconds timeout, QObject *context,
                                           OEmbedHandler handler)
{
    const std::optional<QUrl> address = oEmbedRequestURL(link);
    if (!address) {
        // Queued, so the handler does not run before this function has returned, just as with a
        // real reply.
        QMetaObject::invokeMethod(context, [handler] { handler(std::nullopt); }, Qt::QueuedConnection);
        return nullptr;
    }
    QNetworkRequest request(*address);
    QNetworkReply *reply = previewNetwork()->get(request);
    limitReply(reply, timeout);
    auto body = std::make_shared<QByteArray>();
    // Reading up to one byte beyond the limit tells a full reply from an oversized one: 262144
    // bytes are accepted, 262145 cause the abort, and the finished handler then answers with no
    // item.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        *body += reply->read(oEmbedReplyLimit + 1 - body->size());
        if (body->size() > oEmbedReplyLimit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, body, handler] {
        reply->deleteLater();
        if (body->size() <= oEmbedReplyLimit)
            *body += reply->read(oEmbedReplyLimit + 1 - body->size());
        // A reply without an HTTP status converts to 0 and fails the test for 200.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200 || body->size() > oEmbedReplyLimit) {
            handler(std::nullopt);
            return;
        }
        handler(oEmbedItem(*body));
    });
    return reply;
}

QPointer<QNetworkReply> fetchContentLength(const QUrl &link, std::chrono::milliseconds timeout, QObject *context,
                                           ContentLengthHandler handler)
{
    QNetworkRequest request(link);
    QNetworkReply *reply = previewNetwork()->head(request);
    limitReply(reply, timeout);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, handler] {
        reply->deleteLater();
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer arrived, so the network error is all there is to
        // report.
        if (!statusValue.isValid()) {
            if (reply->error() != QNetworkReply::NoError)
                handler(std::nullopt, reply->error() == QNetworkReply::OperationCanceledError
                                          ? QStringLiteral("The request timed out.")
                                          : reply->errorString());
            else
                handler(std::nullopt, std::nullopt);
            return;
        }
        const int status = statusValue.toInt();
        // These are taken as a refusal of the HEAD request, not as a fault of the file, so neither
        // a size nor an error is given. A 404, by contrast, yields an error text.
        if (status == 403 || status == 405 || status == 501) {
            handler(std::nullopt, std::nullopt);
            return;
        }
        if (status < 200 || status > 299) {
            handler(std::nullopt, QStringLiteral("The server returned HTTP %1.").arg(status));
            return;
        }
        handler(contentLengthValue(reply->rawHeader("Content-Length")), std::nullopt);
    });
    return reply;
}
