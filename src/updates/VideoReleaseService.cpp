#include "VideoReleaseService.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>

#if !defined(TAVRIN_RELEASE_ORIGIN) || !defined(TAVRIN_RELEASE_PUBLIC_KEY) || !defined(TAVRIN_INSTALL_ROOT) \
    || !defined(TAVRIN_APPS_PAGE)
#error "The release settings must be set by the build"
#endif

namespace VideoReleaseService {

namespace {

std::atomic<TestOverrideSource> testOverrides{nullptr};

TestOverrides overrides()
{
    if (const TestOverrideSource source = testOverrides.load())
        return source();
    return {};
}

QUrl parseOrigin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return {};
    QUrl result;
    result.setScheme(url.scheme());
    result.setHost(url.host());
    result.setPort(url.port());
    return result;
}

} // namespace

QUrl origin()
{
    const QString overridden = overrides().origin;
    // The build checks its value; an unusable origin makes every request fail rather than go elsewhere.
    return parseOrigin(overridden.isEmpty() ? QStringLiteral(TAVRIN_RELEASE_ORIGIN) : overridden);
}

QUrl feedURL()
{
    QUrl url = origin();
    url.setPath(QStringLiteral("/api/downloader/release/latest.json"));
    return url;
}

bool isOnReleaseHost(const QUrl &url)
{
    const QUrl release = origin();
    return !release.isEmpty() && url.isValid() && url.scheme() == QLatin1String("https")
        && url.host(QUrl::FullyEncoded) == release.host(QUrl::FullyEncoded) && url.port(443) == release.port(443);
}

QByteArray publicKey()
{
    const QByteArray overridden = overrides().publicKey;
    if (!overridden.isEmpty())
        return overridden;
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(TAVRIN_RELEASE_PUBLIC_KEY));
    return key.size() == 32 ? key : QByteArray();
}

QString installRoot()
{
    QString root = QStringLiteral(TAVRIN_INSTALL_ROOT);
    if (root == QLatin1String("~") || root.startsWith(QLatin1String("~/")))
        root = QDir::homePath() + root.mid(1);
    return QDir::cleanPath(root);
}

QUrl appsPage()
{
    return QUrl(QStringLiteral(TAVRIN_APPS_PAGE));
}

QSslConfiguration sslConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = overrides().authorities;
    if (!extra.isEmpty())
        configuration.setCaCertificates(configuration.caCertificates() + extra);
    return configuration;
}

QNetworkAccessManager *makeSession(QObject *parent)
{
    auto *session = new QNetworkAccessManager(parent);
    session->setCookieJar(new QNetworkCookieJar(session));
    session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return session;
}

QNetworkRequest makeRequest(const QUrl &url, int requestTimeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    request.setSslConfiguration(sslConfiguration());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

std::optional<VideoReleaseError> replyError(QNetworkReply *reply)
{
    using Kind = VideoReleaseError::Kind;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        return VideoReleaseError(Kind::BadServerResponse);
    // Qt reports HTTP error statuses as errors from 200 up; below that the exchange itself failed.
    if (error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied || status == 0))
        return VideoReleaseError(Kind::Network, reply->errorString());
    if (status != 200 || !isOnReleaseHost(reply->url()))
        return VideoReleaseError(Kind::BadServerResponse);
    return std::nullopt;
}

void installTestOverrides(TestOverrideSource source)
{
    testOverrides.store(source);
}

} // namespace VideoReleaseService
