#include "VideoSupportConfiguration.h"

#include "VideoSupportSubmission.h"

#include <QLoggingCategory>

#if !defined(TAVRIN_SUPPORT_ENDPOINT) || !defined(TAVRIN_SUPPORT_CHAT_URL)
#error "TAVRIN_SUPPORT_ENDPOINT and TAVRIN_SUPPORT_CHAT_URL must be set by the build"
#endif

Q_LOGGING_CATEGORY(lcSupportConfiguration, "tavrin.support.configuration")

namespace VideoSupportConfiguration {

std::optional<QUrl> endpoint()
{
    const QString overridden = qEnvironmentVariable("TAVRIN_SUPPORT_ENDPOINT");
    if (!overridden.isEmpty()) {
        const QUrl url(overridden, QUrl::StrictMode);
        if (isValidSupportEndpoint(url))
            return url;
        qCWarning(lcSupportConfiguration) << "Ignoring TAVRIN_SUPPORT_ENDPOINT: not a usable https address";
    }
    const QString built = QStringLiteral(TAVRIN_SUPPORT_ENDPOINT);
    if (built.isEmpty())
        return std::nullopt;
    return QUrl(built, QUrl::StrictMode);
}

QUrl chatURL()
{
    return QUrl(QStringLiteral(TAVRIN_SUPPORT_CHAT_URL), QUrl::StrictMode);
}

} // namespace VideoSupportConfiguration
