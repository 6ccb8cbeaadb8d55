#include "VideoCloudHTTPClient.h"

#include "VideoCloudDevice.h"
#include "VideoCloudJson.h"
#include "VideoCloudService.h"

#include <QCryptographicHash>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPromise>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Account requests neither send nor keep cookies, whatever the service sets.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Qt reports HTTP error statuses as reply errors of 200 and above; below that the exchange itself failed.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

template <typename T>
VideoCloudResult<T> decodeRecord(const VideoCloudResult<QByteArray> &reply)
{
    if (!reply.ok())
        return reply.error();
    const auto object = VideoCloudJson::parseObject(reply.value());
    if (!object)
        return VideoCloudError::wrongFormat();
    return T::fromJson(*object);
}

} // namespace

VideoCloudHTTPClient::VideoCloudHTTPClient(Limits limits, QObject *parent)
    : QObject(parent), m_limits(limits), m_session(new QNetworkAccessManager(this))
{
    m_session->setCookieJar(new NoCookies(m_session));
    m_session->setCache(nullptr);
    // A redirect to another origin would carry the bearer token there.
    m_session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_session->setTransferTimeout(int(m_limits.request.count()));
}

void VideoCloudHTTPClient::setStandardHeaders(QNetworkRequest &request, const std::optional<QString> &token)
{
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", "TavrinVideoDownloader/1.0.3 (macOS)");
    request.setRawHeader("X-Tavrin-Mac-Model", VideoCloudDevice::macModelIdentifier().toUtf8());
    request.setRawHeader("X-Tavrin-MacOS", VideoCloudDevice::macOSVersionString().toUtf8());
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
}

VideoCloudResult<QByteArray> VideoCloudHTTPClient::mapReply(std::optional<int> status, bool hadToken,
                                                           const QByteArray &body, bool oversized)
{
    if (!status)
        return VideoCloudError::badServerResponse();
    if (*status == 428)
        return VideoCloudError::mfaRequired();
    if (*status == 401 && hadToken)
        return VideoCloudError::unauthorized();
    if (*status >= 200 && *status <= 299) {
        if (oversized)
            return VideoCloudError::wrongFormat();
        return body;
    }
    const auto object = oversized ? std::nullopt : VideoCloudJson::parseObject(body);
    if (object) {
        const QJsonValue retryAt = object->value("retryAt");
        if (*status == 429 && retryAt.isDouble() && std::isfinite(retryAt.toDouble()) && retryAt.toDouble() > 0) {
            // Later than year 9999 means "locked for good" to every reader; keep it representable.
            const double ms = std::min(retryAt.toDouble(), 253402300799000.0);
            return VideoCloudError::lockout(QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc()));
        }
        const QJsonValue error = object->value("error");
        if (error.isString())
            return VideoCloudError::failure(error.toString());
    }
    return VideoCloudError::failure(VideoCloudText::serviceUnavailable);
}

QFuture<VideoCloudHTTPClient::Exchange> VideoCloudHTTPClient::exchange(QNetworkAccessManager *manager,
                                                                       const QNetworkRequest &request,
                                                                       const QByteArray &verb,
                                                                       const std::optional<QByteArray> &body,
                                                                       const Limits &limits)
{
    auto promise = std::make_shared<QPromise<Exchange>>();
    QFuture<Exchange> future = promise->future();
    promise->start();
    QNetworkReply *reply = body ? manager->sendCustomRequest(request, verb, *body)
                                : manager->sendCustomRequest(request, verb);

    struct State
    {
        QByteArray body;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    const qint64 limit = limits.replyBytes;
    const auto status = [reply]() -> std::optional<int> {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? std::optional<int>(code.toInt()) : std::nullopt;
    };
    // Ends the exchange once; deleting a reply that is still running stops its transfer.
    const auto complete = [reply, state, promise](Exchange result) {
        if (state->done)
            return;
        state->done = true;
        state->body.clear();
        reply->disconnect();
        reply->deleteLater();
        promise->addResult(std::move(result));
        promise->finish();
    };
    const auto tooLarge = [complete, status] { complete(Exchange{status(), {}, true, std::nullopt}); };

    auto *transferTimer = new QTimer(reply);
    transferTimer->setSingleShot(true);
    connect(transferTimer, &QTimer::timeout, reply,
            [complete] { complete(Exchange{std::nullopt, {}, false, VideoCloudError::timedOut()}); });
    transferTimer->start(limits.transfer);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            QMetaObject::invokeMethod(reply, tooLarge, Qt::QueuedConnection);
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state, limit, tooLarge] {
        if (state->done)
            return;
        // Never more than one byte past the limit is kept.
        state->body += reply->read(std::max<qint64>(0, limit + 1 - state->body.size()));
        if (state->body.size() > limit)
            QMetaObject::invokeMethod(reply, tooLarge, Qt::QueuedConnection);
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, state, limit, complete, status] {
        if (state->done)
            return;
        if (reply->isOpen())
            state->body += reply->read(std::max<qint64>(0, limit + 1 - state->body.size()));
        const QNetworkReply::NetworkError error = reply->error();
        // Qt's own idle limit (setTransferTimeout) ends the reply as cancelled.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            complete(Exchange{std::nullopt, {}, false, VideoCloudError::timedOut()});
        else if (isTransportError(error))
            complete(Exchange{std::nullopt, {}, false, VideoCloudError::network(reply->errorString())});
        else
            complete(Exchange{status(), state->body, state->body.size() > limit, std::nullopt});
    });
    return future;
}

QFuture<VideoCloudResult<QByteArray>> VideoCloudHTTPClient::send(const QUrl &url, const QByteArray &method,
                                                                const std::optional<QByteArray> &body,
                                                                const std::optional<QString> &token)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return QtFuture::makeReadyFuture(VideoCloudResult<QByteArray>(
            VideoCloudError::network(QStringLiteral("The account service address is not valid."))));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(int(m_limits.request.count()));
    request.setSslConfiguration(VideoCloudService::sslConfiguration());
    setStandardHeaders(request, token);
    const QByteArray verb = !method.isEmpty() ? method : body ? QByteArray("POST") : QByteArray("GET");
    const bool hadToken = token.has_value();
    return exchange(m_session, request, verb, body, m_limits).then([hadToken](const Exchange &result) {
        if (result.transport)
            return VideoCloudResult<QByteArray>(*result.transport);
        return mapReply(result.status, hadToken, result.body, result.oversized);
    });
}

QUrl VideoCloudHTTPClient::browserSignInURL(const std::optional<VideoCloudProvider> &provider,
                                            const VideoCloudBrowserAttempt &attempt)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app_callback"), QStringLiteral("downloader"));
    query.addQueryItem(QStringLiteral("state"), attempt.state);
    query.addQueryItem(QStringLiteral("challenge"), codeChallenge(attempt.verifier));
    if (provider)
        query.addQueryItem(QStringLiteral("provider"), VideoCloudProviders::rawValue(*provider));
    QUrl url = VideoCloudService::origin();
    url.setPath(QStringLiteral("/account/"));
    url.setQuery(query);
    return url;
}

QString VideoCloudHTTPClient::codeChallenge(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QFuture<VideoCloudResult<VideoCloudAuthReply>> VideoCloudHTTPClient::emailSignIn(const QString &email,
                                                                               const QString &password)
{
    const QJsonObject body{{"email", email}, {"password", password}, {"client", "mac"}};
    return send(VideoCloudService::apiURL("email-signin"), "POST", VideoCloudJson::compact(body), std::nullopt)
        .then([](const VideoCloudResult<QByteArray> &reply) { return decodeRecord<VideoCloudAuthReply>(reply); });
}

QFuture<VideoCloudResult<VideoCloudAuthReply>> VideoCloudHTTPClient::exchangeCode(const QString &code,
                                                                                const QString &verifier)
{
    const QJsonObject body{{"code", code}, {"verifier", verifier}};
    return send(VideoCloudService::apiURL("auth"), "POST", VideoCloudJson::compact(body), std::nullopt)
        .then([](const VideoCloudResult<QByteArray> &reply) { return decodeRecord<VideoCloudAuthReply>(reply); });
}

QFuture<VideoCloudResult<VideoCloudSyncReply>> VideoCloudHTTPClient::sync(const QString &token,
                                                                        const QList<VideoCloudItem> &items,
                                                                        const std::optional<QString> &cursor)
{
    QUrl url = VideoCloudService::apiURL("sync");
    // Every character outside the unreserved set is escaped, so "+", "&" and "=" reach the service as such.
    if (cursor)
        url.setQuery(QStringLiteral("before=") + QString::fromLatin1(QUrl::toPercentEncoding(*cursor)),
                     QUrl::StrictMode);
    return send(url, "POST", historyPayload(items), token)
        .then([](const VideoCloudResult<QByteArray> &reply) { return decodeRecord<VideoCloudSyncReply>(reply); });
}

QFuture<VideoCloudResult<VideoCloudSupportSyncResult>>
VideoCloudHTTPClient::syncSupportTickets(const QString &token, const QList<VideoAccountSupportTicket> &tickets,
                                         const std::optional<QString> &supportCursor)
{
    return send(VideoCloudService::apiURL("sync"), "POST", supportPayload(tickets, supportCursor), token)
        .then([](const VideoCloudResult<QByteArray> &reply) -> VideoCloudResult<VideoCloudSupportSyncResult> {
            if (!reply.ok())
                return reply.error();
            return readSupportReply(reply.value());
        });
}

QFuture<VideoCloudResult<void>> VideoCloudHTTPClient::deleteHistory(const QString &token)
{
    return send(VideoCloudService::apiURL("sync"), "DELETE", std::nullopt, token)
        .then([](const VideoCloudResult<QByteArray> &reply) -> VideoCloudResult<void> {
            if (!reply.ok())
                return reply.error();
            return {};
        });
}

QFuture<void> VideoCloudHTTPClient::logout(const QString &token)
{
    return send(VideoCloudService::apiURL("logout"), "POST", QByteArrayLiteral("{}"), token)
        .then([](const VideoCloudResult<QByteArray> &) {});
}

QFuture<VideoCloudResult<QList<VideoLoginDevice>>>
VideoCloudHTTPClient::loginActivity(const QString &token, bool signOutOthers, const std::optional<QString> &device)
{
    QUrl url = VideoCloudService::apiURL("activity");
    if (device)
        url.setQuery(QStringLiteral("device=") + QString::fromLatin1(QUrl::toPercentEncoding(*device)),
                     QUrl::StrictMode);
    const bool post = signOutOthers || device.has_value();
    return send(url, post ? "POST" : "GET", post ? std::optional<QByteArray>(QByteArray()) : std::nullopt, token)
        .then([](const VideoCloudResult<QByteArray> &reply) -> VideoCloudResult<QList<VideoLoginDevice>> {
            if (!reply.ok())
                return reply.error();
            return readActivityReply(reply.value());
        });
}
