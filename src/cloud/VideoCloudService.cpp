/*
 * Builds the https addresses of the account service and the TLS settings for talking to it. apiURL
 * asks origin for the base on each call; origin takes the environment value when parseOrigin
 * accepts it and the built-in value otherwise. The state shared between calls is one atomic
 * function pointer, through which a test adds certificate authorities to what sslConfiguration
 * returns.
 */
#include "VideoCloudService.h"

#include <QLoggingCategory>

#include <atomic>

#ifndef TAVRIN_ACCOUNT_SERVICE_ORIGIN
#error "TAVRIN_ACCOUNT_SERVICE_ORIGIN must be set by the build"
#endif

Q_LOGGING_CATEGORY(lcCloudService, "tavrin.cloud.service")

namespace VideoCloudService {

namespace {
std::atomic<TrustSource> testTrust{nullptr};
}

std::optional<QUrl> parseOrigin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // Copying just three parts drops a lone "/" path, so texts ending in "host:8443" and
    // "host:8443/" give equal results. Without a port, port() is -1, which setPort takes as unset.
    QUrl result;
    result.setScheme(url.scheme());
    result.setHost(url.host());
    result.setPort(url.port());
    return result;
}

QUrl origin()
{
    const QString overridden = qEnvironmentVariable("TAVRIN_ACCOUNT_SERVICE_ORIGIN");
    if (!overridden.isEmpty()) {
        if (const auto url = parseOrigin(overridden))
            return *url;
        qCWarning(lcCloudService) << "Ignoring TAVRIN_ACCOUNT_SERVICE_ORIGIN: not an https origin";
    }
    // The build checks its value; an empty origin makes every request fail rather than go elsewhere.
    return parseOrigin(QStringLiteral(TAVRIN_ACCOUNT_SERVICE_ORIGIN)).value_or(QUrl());
}

QUrl apiURL(const QString &endpoint)
{
    QUrl url = origin();
    url.setPath(QStringLiteral("/api/downloader/") + endpoint);
    return url;
}

QSslConfiguration sslConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The extra authorities are appended to the default ones and the peer is still verified, so
    // ordinary certificates keep working.
    if (const TrustSource source = testTrust.load()) {
        QList<QSslCertificate> authorities = configuration.caCertificates();
        authorities += source();
        configuration.setCaCertificates(authorities);
    }
    return configuration;
}

void installTestTrust(TrustSource source)
{
    testTrust.store(source);
}

} // namespace VideoCloudService
