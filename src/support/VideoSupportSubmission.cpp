#include "VideoSupportSubmission.h"

#include "BuildInfo.h"
#include "VideoCloudService.h"
#include "VideoSupportPhotos.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSysInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

QString VideoSupportSubmissionError::description() const
{
    switch (kind) {
    case Kind::Failed:
        return QStringLiteral("Support submission failed (HTTP %1). Your form has been kept; please try again.")
            .arg(status);
    case Kind::InvalidEndpoint:
        return QStringLiteral("Configure a valid HTTPS support endpoint and its required key before sending.");
    case Kind::InvalidAttachment:
        return QStringLiteral("Attach up to 3 PNG, JPG, JPEG or WebP photos, each no larger than 5 MB. "
                              "A file may have changed; remove it and attach it again.");
    case Kind::Rejected:
        return QStringLiteral("The support service did not accept your message. Your form has been kept; "
                              "please try again.");
    case Kind::Transport:
        return transportText;
    }
    return {};
}

std::optional<QString> supportPhotoContentType(const QString &extension)
{
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

bool isValidSupportEndpoint(const QUrl &endpoint)
{
    return endpoint.isValid() && endpoint.scheme() == QLatin1String("https") && !endpoint.host().isEmpty()
        && endpoint.userName().isEmpty() && endpoint.password().isEmpty()
        && !endpoint.toString(QUrl::FullyEncoded).contains(QLatin1String("YOUR_"))
        && !endpoint.toString().contains(QLatin1String("YOUR_"));
}

QString supportMessageText(const QString &details)
{
    const auto orUnknown = [](const QString &text) { return text.isEmpty() ? QStringLiteral("Unknown") : text; };
    return details + QStringLiteral("\n\nApp: Tavrin Video Downloader ") + orUnknown(BuildInfo::version())
         + QStringLiteral(" (Build ") + orUnknown(BuildInfo::buildNumber()) + QStringLiteral(")\nOS: ")
         + QSysInfo::prettyProductName();
}

QByteArray supportMultipartBody(const QString &boundary, const VideoSupportFields &fields,
                                const QList<VideoSupportPhotoPart> &photos)
{
    const QByteArray b = boundary.toUtf8();
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!supportFormFieldNames.contains(name))
            continue;
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
              + value.toUtf8() + "\r\n";
    }
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const VideoSupportPhotoPart &photo = photos[i];
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"fi-file-attachments[]\"; filename=\"photo-"
              + QByteArray::number(i + 1) + '.' + photo.extension.toUtf8() + "\"\r\nContent-Type: "
              + supportPhotoContentType(photo.extension).value_or(QString()).toUtf8() + "\r\n\r\n";
        body += photo.bytes;
        body += "\r\n";
    }
    body += "--" + b + "--\r\n";
    return body;
}

namespace {

using Error = VideoSupportSubmissionError;

// The photo as it is now on disk, or nothing when it no longer passes the checks it was attached under.
std::optional<VideoSupportPhotoPart> readPhoto(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!supportPhotoContentType(extension))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > SupportPhotoByteLimit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(SupportPhotoByteLimit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > SupportPhotoByteLimit)
        return std::nullopt;
    if (!supportImageDecodes(bytes))
        return std::nullopt;
    return VideoSupportPhotoPart{extension, std::move(bytes)};
}

} // namespace

std::pair<std::optional<VideoSupportRequest>, std::optional<VideoSupportSubmissionError>>
makeMultipartRequest(const QUrl &endpoint, const VideoSupportFields &fields, const QList<QUrl> &photos,
                     std::chrono::milliseconds idleLimit)
{
    if (!isValidSupportEndpoint(endpoint))
        return {std::nullopt, Error{Error::Kind::InvalidEndpoint, 0, {}}};
    if (photos.size() > SupportPhotoLimit)
        return {std::nullopt, Error{Error::Kind::InvalidAttachment, 0, {}}};
    const QString boundary = QStringLiteral("Tavrin-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QList<VideoSupportPhotoPart> parts;
    for (const QUrl &photo : photos) {
        auto part = readPhoto(photo);
        if (!part)
            return {std::nullopt, Error{Error::Kind::InvalidAttachment, 0, {}}};
        parts.append(std::move(*part));
    }

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("multipart/form-data; boundary=") + boundary);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(int(idleLimit.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(VideoCloudService::sslConfiguration());
    return {VideoSupportRequest{request, supportMultipartBody(boundary, fields, parts), boundary}, std::nullopt};
}

namespace {

using Outcome = std::optional<VideoSupportSubmissionError>;

void post(const VideoSupportRequest &built, QNetworkAccessManager *session,
          std::shared_ptr<QPromise<Outcome>> promise)
{
    QNetworkAccessManager *manager = session;
    if (!manager) {
        // A session of its own for this one request: nothing of it outlives the request.
        manager = new QNetworkAccessManager;
        manager->setCache(nullptr);
    }
    QNetworkReply *reply = manager->post(built.request, built.body);
    // The body is never read; what arrives is thrown away as it comes.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, manager, own = !session] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        Outcome outcome;
        if (status.isValid()) {
            const int code = status.toInt();
            if (code < 200 || code > 299)
                outcome = Error{Error::Kind::Failed, code, {}};
        } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            // Qt's idle limit ends the reply as cancelled.
            outcome = Error{Error::Kind::Transport, 0, QStringLiteral("The request timed out.")};
        } else if (error != QNetworkReply::NoError) {
            outcome = Error{Error::Kind::Transport, 0, reply->errorString()};
        } else {
            outcome = Error{Error::Kind::Rejected, 0, {}};
        }
        reply->deleteLater();
        if (own)
            manager->deleteLater();
        promise->addResult(outcome);
        promise->finish();
    });
}

} // namespace

QFuture<std::optional<VideoSupportSubmissionError>>
sendSupportTicket(const QUrl &endpoint, const VideoSupportFields &fields, const QList<QUrl> &photos,
                  QNetworkAccessManager *session, std::chrono::milliseconds idleLimit)
{
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> result = promise->future();
    promise->start();
    QPointer<QNetworkAccessManager> given(session);
    // A context on the calling thread receives the built request; it goes once the request is posted.
    auto *context = new QObject;
    QtConcurrent::run([endpoint, fields, photos, idleLimit] { return makeMultipartRequest(endpoint, fields, photos, idleLimit); })
        .then(context, [context, promise, given, hadSession = session != nullptr](
                           const std::pair<std::optional<VideoSupportRequest>, Outcome> &built) {
            context->deleteLater();
            if (built.second) {
                promise->addResult(built.second);
                promise->finish();
                return;
            }
            if (hadSession && !given) {
                promise->addResult(Error{Error::Kind::Transport, 0, QStringLiteral("Operation canceled")});
                promise->finish();
                return;
            }
            post(*built.first, given.data(), promise);
        });
    return result;
}
