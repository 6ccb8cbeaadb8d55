// Account-settings requests: the general authenticated call that the security sheet and the download
// model's status report use. It reads the reply itself, without the client's status mapping, so a 401
// or 428 here is an ordinary failure that neither ends the session nor sets a lockout.
#include "VideoCloudAccount.h"

#include "VideoCloudHTTPClient.h"
#include "VideoCloudJson.h"
#include "VideoCloudService.h"

#include <QNetworkAccessManager>

namespace {

const QString signInFirstText = QStringLiteral("Sign in first.");
const QString unavailableText = QStringLiteral("Account settings are unavailable.");

} // namespace

QFuture<VideoCloudResult<QJsonObject>> VideoCloudAccount::accountRequest(const QString &path,
                                                                        const std::optional<QString> &method,
                                                                        const std::optional<QJsonObject> &body)
{
    return sendAccountRequest(path, method, body).future();
}

VideoCloudOperation<VideoCloudResult<QJsonObject>>
VideoCloudAccount::sendAccountRequest(QString path, std::optional<QString> method, std::optional<QJsonObject> body)
{
    if (!m_token || !m_user)
        co_return VideoCloudError::failure(signInFirstText);
    const QString token = *m_token;
    const QString userID = m_user->id;
    const qint64 generation = m_generation;

    if (!m_requests) {
        m_requests = new QNetworkAccessManager(this);
        // A redirect to another origin would carry the bearer token there.
        m_requests->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    QNetworkRequest request(VideoCloudService::apiURL(path));
    request.setTransferTimeout(int(requestLimits.request.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(VideoCloudService::sslConfiguration());
    VideoCloudHTTPClient::setStandardHeaders(request, token);
    const QByteArray verb = method ? method->toUtf8() : body ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    const std::optional<QByteArray> payload = body ? std::optional(VideoCloudJson::compact(*body)) : std::nullopt;
    auto sending = m_scope.wait(VideoCloudHTTPClient::exchange(m_requests, request, verb, payload, requestLimits));
    const VideoCloudHTTPClient::Exchange answer = co_await sending;
    if (answer.transport)
        co_return *answer.transport;
    if (!sameAccount(generation, userID))
        co_return VideoCloudError::cancelled();

    const bool succeeded = answer.status && *answer.status >= 200 && *answer.status <= 299;
    if (succeeded && answer.oversized)
        co_return VideoCloudError::wrongFormat();
    // An oversized failure reply is not read: it fails with the general text.
    const QJsonObject object =
        answer.oversized ? QJsonObject() : VideoCloudJson::parseObject(answer.body).value_or(QJsonObject());
    if (succeeded) {
        if (object.contains(QLatin1String("user"))) {
            // A "user" that is not an account object (null included) fails like an unreadable one.
            const auto replied = VideoCloudUser::fromJson(object.value(QLatin1String("user")));
            if (!replied.ok())
                co_return replied.error();
            if (replied.value().id != userID)
                co_return VideoCloudError::unauthorized();
            setUser(replied.value());
            if (const auto written = persist(); !written.ok())
                co_return written.error();
        }
        const QJsonValue verification = object.value(QLatin1String("verificationRequired"));
        if (verification.isBool() && !verification.toBool())
            setNeedsSecurityVerification(false);
        co_return object;
    }
    if (object.value(QLatin1String("mfaRequired")) == QJsonValue(true))
        setNeedsSecurityVerification(true);
    const QJsonValue error = object.value(QLatin1String("error"));
    co_return VideoCloudError::failure(error.isString() ? error.toString() : unavailableText);
}
